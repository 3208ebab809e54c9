#pragma once

// For the tests that run both programs, the upgrade and the downgrade, through the same cases.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cards/direction.h"

namespace grt {

// How a failing case names its direction.
inline void PrintTo(Direction direction, std::ostream* out) { *out << programName(direction); }

namespace test {

inline const auto kBothDirections = ::testing::Values(Direction::kUpgrade, Direction::kDowngrade);

// "Upgrade" or "Downgrade", as the cases' names end.
inline std::string directionName(const ::testing::TestParamInfo<Direction>& info) {
  return info.param == Direction::kUpgrade ? "Upgrade" : "Downgrade";
}

}  // namespace test
}  // namespace grt
