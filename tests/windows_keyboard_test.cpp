/*
 * Tests how console key events become key text, and reading keys from a pipe. The pipe test's
 * third read ends the input only because the write end has already been closed.
 */
#include "platform/windows/windows_keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace grt {
namespace {

// Builds a single key press or release with a repeat count of 1. Every other member of the record
// is zeroed.
KEY_EVENT_RECORD key(bool down, WORD virtualKey, WORD scanCode, wchar_t character) {
  KEY_EVENT_RECORD record{};
  record.bKeyDown = down;
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = virtualKey;
  record.wVirtualScanCode = scanCode;
  record.uChar.UnicodeChar = character;
  return record;
}

TEST(ConsoleKeyText, CharactersAreThemselvesOtherKeysNulAndScanCodeModifiersNothing) {
  struct Case {
    const char* what;
    KEY_EVENT_RECORD event;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"P", key(true, 'P', 0x19, L'P'), "P"},
      {"p", key(true, 'P', 0x19, L'p'), "p"},
      {"Enter", key(true, VK_RETURN, 0x1C, L'\r'), "\r"},
      {"e acute", key(true, 'E', 0x12, L'\u00E9'), "\xC3\xA9"},
      {"cursor up", key(true, VK_UP, 0x48, 0), std::string{'\0', 'H'}},
      {"F1", key(true, VK_F1, 0x3B, 0), std::string{'\0', ';'}},
      {"Shift alone", key(true, VK_SHIFT, 0x2A, 0), std::nullopt},
      {"Caps Lock", key(true, VK_CAPITAL, 0x3A, 0), std::nullopt},
      {"a key let go", key(false, 'P', 0x19, L'P'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(consoleKeyText(c.event), c.text) << c.what;
}

// Piped keys are read byte by byte, as they are on Linux; the end of the input declines.
TEST(WindowsKeyboardTest, PipedInputIsOneKeyPerByteUntilItsEnd) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  // A pipe handle is not a console, so the keyboard falls back to reading one byte per key.
  WindowsKeyboard keyboard(readEnd);
  EXPECT_FALSE(keyboard.isConsole());
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(writeEnd, "pX", 2, &put, nullptr));
  // Closing the write end lets the third waitKey see the end of the pipe instead of waiting for
  // more data.
  CloseHandle(writeEnd);
  EXPECT_EQ(keyboard.waitKey(), std::optional<std::string>("p"));
  EXPECT_EQ(keyboard.waitKey(), std::optional<std::string>("X"));
  EXPECT_EQ(keyboard.waitKey(), std::nullopt);
  CloseHandle(readEnd);
}

}  // namespace
}  // namespace grt
