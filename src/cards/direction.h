#pragma once

// The two ways a card database can be converted: up to the 602-byte layout with its date codes,
// or back down to the 594-byte layout. Each way is a program of its own over the same run.

namespace grt {

enum class Direction {
  kUpgrade,    // grtbook-upgrade: 594-byte files become 602-byte files
  kDowngrade,  // grtbook-downgrade: 602-byte files go back to 594 bytes
};

// The program that converts in this direction, as messages name it.
inline const char* programName(Direction direction) {
  return direction == Direction::kUpgrade ? "grtbook-upgrade" : "grtbook-downgrade";
}

}  // namespace grt
