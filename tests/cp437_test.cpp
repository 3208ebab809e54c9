/*
 * Checks translateCp437, which renders code page 437 bytes as text. With its flag true it gives
 * UTF-8, showing control bytes as the PC's pictures. With it false it gives ASCII, drawing single
 * box lines with + - | and turning any other byte outside printable ASCII into ?.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace grt {
namespace {

std::string allBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(Cp437Test, ControlBytesShowAsThePcPictures) {
  std::string controls;
  for (int b = 1; b < 0x20; ++b) controls += static_cast<char>(b);
  EXPECT_EQ(translateCp437(controls, true), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  // The explicit length keeps the NUL in the input; it comes out as a space, and 0x7F as ⌂.
  EXPECT_EQ(translateCp437(std::string_view("\x7f\0", 2), true), "⌂ ");
}

TEST(Cp437Test, PrintableAsciiPassesUnchangedInBothModes) {
  std::string ascii;
  for (int b = 0x20; b < 0x7F; ++b) ascii += static_cast<char>(b);
  EXPECT_EQ(translateCp437(ascii, true), ascii);
  EXPECT_EQ(translateCp437(ascii, false), ascii);
}

TEST(Cp437Test, AsciiFallbackDrawsTheBoxAndMarksEverythingElse) {
  const std::string box = "\xDA\xC4\xBF\xB3\xC0\xD9";
  EXPECT_EQ(translateCp437(box, false), "+-+|++");
  EXPECT_EQ(translateCp437("\x80\xFF\xC5\xDB", false), "????");
  EXPECT_EQ(translateCp437(std::string_view("\0\t\r\n\x1b\x7f", 6), false), "??????");
}

TEST(Cp437Test, NoModeEverEmitsAControlByte) {
  for (bool utf8 : {false, true}) {
    const std::string out = translateCp437(allBytes(), utf8);
    for (char c : out) {
      const auto byte = static_cast<std::uint8_t>(c);
      // UTF-8 glyph bytes are all 0x80 or above, so they pass; ASCII mode must also stay below
      // 0x80.
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "utf8=" << utf8 << " byte " << int{byte};
      if (!utf8) {
        EXPECT_LT(byte, 0x80);
      }
    }
  }
}

TEST(Cp437Test, AClearScreenSequenceInATextIsShownNotObeyed) {
  const std::string hostile = "Birthdays\x1b[2J\a";
  EXPECT_EQ(translateCp437(hostile, false), "Birthdays?[2J?");
  EXPECT_EQ(translateCp437(hostile, true), "Birthdays←[2J•");
}

}  // namespace
}  // namespace grt
