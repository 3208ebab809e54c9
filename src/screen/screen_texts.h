#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace grt {

// Every text the program shows, and where each of its bytes lands on the 80-column console.

inline constexpr int kScreenWidth = 80;

inline constexpr std::string_view kUsageText =
    "You must specify the name of the CFG file used with GRTBOOK.EXE";
inline constexpr std::string_view kHeadingLeft = "  PCBoard";
inline constexpr std::string_view kHeadingCentre = "ZOL";
inline constexpr std::string_view kVersionLabel = "Version ";
inline constexpr std::string_view kVersionText = "1.00";
inline constexpr std::string_view kTitleText = "Data Conversion Utility for the Greetingsbook Door";
inline constexpr std::string_view kFirstCreditText = "Adds date codes to your card files.";
inline constexpr std::string_view kSecondCreditText =
    "Make a backup copy of all category files before you begin.";
inline constexpr std::string_view kNoCardsText = "There are no active cards to convert.";
inline constexpr std::array<std::string_view, 7> kNoticeLines = {
    "Only use this utility if you have used version 1.3 of the Greetingsbook Door",
    "or a version less than 1.3.  Starting with version 1.4, the DAT file will",
    "contain a date code that will allow the cards to be sorted by date.  This",
    "utility DOES NOT sort cards, it merely adds a date code to old cards that do",
    "not contain them.  You will only need to run this program once!  It must be run",
    "before you run Version 1.4 of the Greetingsbook Door, but must NOT be run after",
    "that!",
};
// The rows the tallest screen needs: the title box, an empty row, the notice, an empty row, the
// prompt, and the row below it where the cursor waits. With fewer rows the box scrolls away.
inline constexpr int kTitleBoxRows = 12;
inline constexpr int kTallestScreenRows =
    kTitleBoxRows + 1 + static_cast<int>(kNoticeLines.size()) + 1 + 1 + 1;
inline constexpr std::string_view kPromptText = "Press P to proceed, any other key to abort...";
inline constexpr std::string_view kConvertingText = "Converting ";
inline constexpr std::string_view kSkippingText = "Skipping ";
inline constexpr std::string_view kAlreadyConvertedText = " (already converted)";
inline constexpr std::string_view kCompletionText =
    "Conversion Completed.  This utility is no longer necessary!";

// The credit rows are laid out for these lengths: 19 + 35 + 18 and 7 + 58 + 7 interior columns.
static_assert(kFirstCreditText.size() == 35);
static_assert(kSecondCreditText.size() == 58);

// Throws a runtime_error ("the terminal is 60 x 20; grtbook-upgrade needs at least 80 x 23") when
// the console's screen is known to be narrower than kScreenWidth or lower than kTallestScreenRows:
// there every row of the box would wrap and the screens would be unreadable.
void requireRoomForScreens(const Console& console);

// The usage text in row 12 of an empty screen, then a beep.
void showUsageScreen(Console& console);

// Clears the screen and draws the 12-row title box with the door's two footer captions.
// A footerLeft longer than 54 characters is followed directly by footerRight.
void showTitleBox(Console& console, const std::string& footerLeft, const std::string& footerRight);

// The no-cards message in the row under the box, between two beeps.
void showNoCardsMessage(Console& console);

// The notice and the prompt in the rows under the title box; the cursor waits in the row below
// the prompt.
void showNoticeAndPrompt(Console& console);

// "Converting " and the category's name, on one line.
void showConvertingLine(Console& console, const std::string& name);

// "Skipping ", the category's name and " (already converted)", on one line: the category's file is
// already in the new layout and is left as it is.
void showSkippingLine(Console& console, const std::string& name);

// The completion message between two beeps, framed by empty rows.
void showCompletion(Console& console);

// (80 - length) / 2 as a 32-bit real: x.5 for a text of odd length.
float centreMargin(std::string_view text);

// The integer part of (80 - length) / 2 in blanks, then the text and a line end.
void writeCentred(Console& console, std::string_view text);

}  // namespace grt
