#pragma once

// How far the conversion pass has come, in the window's title, since the screen itself shows
// nothing per card: "grtbook-upgrade: cat3.dat, 1,234 of 4,999 cards, about 1 h 3 min left".

#include <cstdint>
#include <string>

#include "cards/card_stamps.h"
#include "cards/direction.h"
#include "platform/console.h"

namespace grt {

// The time the cards still to come will wait for the clock, for the title: "about 40 s left",
// "about 21 min left", "about 1 h 3 min left"; empty when they will not wait at all.
std::string timeLeftText(std::int64_t seconds);

// Keeps the title on the pass while it lives, as often as the console takes a new one, and gives
// the window its own title back when it ends, however the pass ends.
class PassProgress {
 public:
  // `cards` is the run's total; `stamps` say how long the cards left will wait (none for the
  // downgrade, whose cards never wait).
  PassProgress(Console& console, Direction direction, std::int64_t cards, const CardStamps* stamps);
  PassProgress(const PassProgress&) = delete;
  PassProgress& operator=(const PassProgress&) = delete;
  ~PassProgress();

  void startCategory(const std::string& fileName);
  void cardWritten();

 private:
  void show();

  Console& console_;
  Direction direction_;
  std::int64_t cards_;
  const CardStamps* stamps_;
  std::string fileName_;
  std::int64_t done_ = 0;
};

}  // namespace grt
