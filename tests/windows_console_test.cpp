// Redirected output is the plain console: lines only, CR LF, no escape sequence, no beep.

#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/wide_text.h"

namespace grt {
namespace {

// What a console on the write end of a pipe puts out.
template <typename Draw>
std::string redirectedOutput(Draw draw) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 16));
  {
    WindowsConsole console(writeEnd);
    EXPECT_FALSE(console.smart());
    draw(console);
    console.flush();
  }
  CloseHandle(writeEnd);
  std::string out;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
    out.append(buffer, got);
  CloseHandle(readEnd);
  return out;
}

TEST(WindowsConsoleTest, RedirectedOutputHasNoScreenSize) {
  redirectedOutput([](WindowsConsole& console) { EXPECT_EQ(console.screenSize(), std::nullopt); });
}

TEST(WindowsConsoleTest, RedirectedOutputIsPlainLines) {
  std::string out = redirectedOutput([](WindowsConsole& console) {
    console.clearScreen();
    console.write("Press P");
    console.beep();
    console.moveCursor(12, 1);
    console.writeLine("usage");
    console.clearScreen();
    console.writeLine("Converting \x1b[2J\x07 \xDA\xC4\xBF");
  });
  // The box characters show as the ASCII fallback or as UTF-8, as the output code page says;
  // control bytes never pass.
  EXPECT_EQ(out.substr(0, 22), "Press P\r\nusage\r\nConver");
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

// Output that is no console window gets no title, and nothing of one in its bytes.
TEST(WindowsConsoleTest, RedirectedOutputHasNoWindowTitle) {
  std::string out = redirectedOutput([](WindowsConsole& console) {
    EXPECT_FALSE(console.windowTitleDue());
    console.showWindowTitle("grtbook-upgrade: cat1.dat, 1 of 2 cards");
    console.writeLine("Converting");
    console.restoreWindowTitle();
  });
  EXPECT_EQ(out, "Converting\r\n");
}

// Redirected text is in the code page it will be read in: a European operator's letters as that
// page has them, and '?' for a letter it lacks, never a look-alike that reads as another name.
TEST(WindowsConsoleTest, RedirectedTextIsInTheCodePageWithAStandInForWhatItLacks) {
  struct Case {
    unsigned codePage;
    std::wstring text;
    std::string bytes;
  };
  for (const Case& c :
       {Case{437, L"Caf\u00e9 T\u00fcren", "Caf\x82 T\x81ren"},
        Case{437, L"\u0141\u00f3d\u017a",
             "?\xa2"
             "d?"},
        Case{850, L"G\u00e4ste \u00df", "G\x84ste \xe1"}, Case{1252, L"\u20ac \u0141", "\x80 ?"},
        Case{65001, L"\u00e9 \u0141", "\xc3\xa9 \xc5\x81"}}) {
    EXPECT_EQ(textInCodePage(c.text, c.codePage), c.bytes) << c.codePage;
  }
}

}  // namespace
}  // namespace grt
