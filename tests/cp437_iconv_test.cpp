// The code page 437 table against glibc's own.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

#include "platform/cp437.h"
#include "support/built_programs.h"

namespace grt {
namespace {

// glibc's own CP437 table, one byte at a time.
std::string iconvGlyph(std::uint8_t byte) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<iconv_open failed>";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) return "<iconv failed>";
  return std::string(out, sizeof out - outLeft);
}

TEST(Cp437Test, UpperHalfMatchesTheSystemCodePageTable) {
  // Under qemu the test runs on the cross compiler's C library, which comes without the modules
  // (gconv) that iconv loads for its code pages; the table is the same for every target.
  if (test::programsEmulated()) {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      GTEST_SKIP() << "cannot run under qemu: the target's C library has no CP437 module for "
                      "iconv on this machine";
    }
    iconv_close(cd);
  }
  for (int b = 0x80; b <= 0xFF; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(cp437Glyph(byte), iconvGlyph(byte)) << "byte 0x" << std::hex << b;
  }
}

}  // namespace
}  // namespace grt
