#pragma once

// grtbook-downgrade's screens: plain lines in the order they happen, with no title box and no
// cursor placement, so that they read the same at a terminal, in a pipe and in a log.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace grt {

inline constexpr std::string_view kDowngradeUsageText = "Usage: grtbook-downgrade CONFIG-FILE";
inline constexpr std::string_view kDowngradeTitleText =
    "grtbook-downgrade: takes the card files back to the old layout of door 1.3.";
inline constexpr std::string_view kDowngradeAdviceText =
    "Stop the door on every node first; afterwards run door 1.3 or earlier.";
inline constexpr std::string_view kAlreadyOldText = " (already in the old layout)";
inline constexpr std::string_view kNothingToDowngradeText =
    "Every category is already in the old layout; nothing was changed.";

// The usage line, for an empty command line.
void showDowngradeUsage(Console& console);

// What the run is about to do, how many cards in how many categories, and the prompt.
void showDowngradeQuestion(Console& console, std::int32_t cards, int categories);

// The end of a run that finds no category in the 602-byte layout.
void showNothingToDowngrade(Console& console);

// "Skipping ", the category's name and " (already in the old layout)", on one line.
void showSkippingOldLine(Console& console, const std::string& name);

// The last line of a completed run.
void showDowngradeCompletion(Console& console, int categories);

}  // namespace grt
