/*
 * Draws the conversion screens on the Console: a usage line on an empty screen, a twelve-row title
 * box built from border, heading, centred and footer rows, then plain lines under it for the
 * notice, the prompt, progress and completion. Every layout assumes the 80 columns of
 * kScreenWidth, and requireRoomForScreens refuses a console known to be too small for these rows.
 * Centring comes in two forms: a truncating one for the prompt and a half-even rounding one for
 * the no-cards message.
 */
#include "screen/screen_texts.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace grt {

namespace {

// Code page 437 box-drawing characters; the console turns them into whatever the terminal shows.
constexpr char kTopLeft = '\xDA';      // 218
constexpr char kHorizontal = '\xC4';   // 196
constexpr char kTopRight = '\xBF';     // 191
constexpr char kVertical = '\xB3';     // 179
constexpr char kBottomLeft = '\xC0';   // 192
constexpr char kBottomRight = '\xD9';  // 217

constexpr int kBoxInterior = 72;     // columns 5 to 76
constexpr int kFooterLeftRoom = 54;  // footerLeft and its blanks fill columns 7 to 60

const std::string kBoxIndent = "   ";
const std::string kRowStart = kBoxIndent + kVertical;
const std::string kEdge(1, kVertical);

// A negative count gives no blanks, so the padding after an over-long text shrinks to nothing
// instead of failing.
std::string blanks(int count) { return std::string(count > 0 ? count : 0, ' '); }

std::string borderRow(char left, char right) {
  return kBoxIndent + left + std::string(kBoxInterior, kHorizontal) + right;
}

std::string emptyRow() { return kRowStart + blanks(kBoxInterior) + kVertical; }

// A text centred in the box's interior; when the blanks do not split evenly, the odd one goes to
// the left.
void writeBoxedCentred(Console& console, std::string_view text) {
  // For the first credit, 35 characters: room 37, left (37 + 1) / 2 = 19 and 18 on the right; a
  // text wider than 72 gets no padding.
  const int room = kBoxInterior - static_cast<int>(text.size());
  const int left = (room + 1) / 2;
  console.write(kRowStart);
  console.write(blanks(left));
  console.write(text);
  console.write(blanks(room - left));
  console.writeLine(kEdge);
}

// The fixed 25 and 21 blanks fit these texts exactly: 9 + 25 + 3 + 21 + 8 + 4 + 2 = 72 interior
// columns, so a changed heading text needs these numbers changed too.
void writeHeadingRow(Console& console) {
  console.write(kRowStart);
  console.write(kHeadingLeft);
  console.write(blanks(25));
  console.write(kHeadingCentre);
  console.write(blanks(21));
  console.write(kVersionLabel);
  console.write(kVersionText);
  console.write("  ");
  console.writeLine(kEdge);
}

// footerRight always starts in column 61, so the right edge moves with its length; the captions
// are shown whole, never cut to fit the box.
void writeFooterRow(Console& console, const std::string& footerLeft,
                    const std::string& footerRight) {
  // The edge lands in column 63 plus footerRight's length, so only a 14-character footerRight
  // lines it up with the border corners in column 77.
  console.write(kRowStart);
  console.write("  ");
  console.write(footerLeft);
  console.write(blanks(kFooterLeftRoom - static_cast<int>(footerLeft.size())));
  console.write(footerRight);
  console.write("  ");
  console.writeLine(kEdge);
}

}  // namespace

float centreMargin(std::string_view text) {
  const auto difference = static_cast<std::int16_t>(kScreenWidth - static_cast<int>(text.size()));
  return static_cast<float>(difference) / 2.0f;
}

void writeCentred(Console& console, std::string_view text) {
  // The prompt, 45 characters, gets 35 / 2 = 17 blanks where centreMargin would give 17.5; a text
  // wider than 80 gets none.
  console.write(blanks((kScreenWidth - static_cast<int>(text.size())) / 2));
  console.writeLine(text);
}

void requireRoomForScreens(const Console& console) {
  const std::optional<ScreenSize> size = console.screenSize();
  // A console that reports no size is not checked; otherwise both the width and the height must
  // reach the minimum.
  if (!size || (size->columns >= kScreenWidth && size->rows >= kTallestScreenRows)) return;
  throw std::runtime_error(std::string(size->window) + " is " + std::to_string(size->columns) +
                           " x " + std::to_string(size->rows) +
                           "; grtbook-upgrade needs at least " + std::to_string(kScreenWidth) +
                           " x " + std::to_string(kTallestScreenRows));
}

void showUsageScreen(Console& console) {
  console.clearScreen();
  console.moveCursor(12, 1);
  console.writeLine(kUsageText);
  console.beep();
}

// Draws exactly kTitleBoxRows rows, which kTallestScreenRows counts on, so a row added here must
// be counted there too.
void showTitleBox(Console& console, const std::string& footerLeft, const std::string& footerRight) {
  console.clearScreen();
  console.writeLine(borderRow(kTopLeft, kTopRight));
  writeHeadingRow(console);
  console.writeLine(emptyRow());
  console.writeLine(emptyRow());
  writeBoxedCentred(console, kTitleText);
  console.writeLine(emptyRow());
  writeBoxedCentred(console, kFirstCreditText);
  writeBoxedCentred(console, kSecondCreditText);
  console.writeLine(emptyRow());
  console.writeLine(emptyRow());
  writeFooterRow(console, footerLeft, footerRight);
  console.writeLine(borderRow(kBottomLeft, kBottomRight));
}

void showNoCardsMessage(Console& console) {
  console.beep();
  // Round half to even (the default rounding mode): 21.5 gives 22 blanks.
  console.write(blanks(static_cast<int>(std::lrint(centreMargin(kNoCardsText)))));
  console.writeLine(kNoCardsText);
  console.beep();
}

// Right after the box this takes row 13 for the blank, 14 to 20 for the notice, 21 blank and 22
// for the prompt, leaving the cursor in row 23, the kTallestScreenRows total.
void showNoticeAndPrompt(Console& console) {
  console.writeLine("");
  for (std::string_view line : kNoticeLines) console.writeLine(line);
  console.writeLine("");
  writeCentred(console, kPromptText);
}

void showConvertingLine(Console& console, const std::string& name) {
  console.write(kConvertingText);
  console.writeLine(name);
}

void showSkippingLine(Console& console, const std::string& name) {
  console.write(kSkippingText);
  console.write(name);
  console.writeLine(kAlreadyConvertedText);
}

void showCompletion(Console& console) {
  console.beep();
  console.writeLine("");
  console.writeLine(kCompletionText);
  console.beep();
  console.writeLine("");
}

}  // namespace grt
