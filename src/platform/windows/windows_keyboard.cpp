#include "platform/windows/windows_keyboard.h"

#include <algorithm>
#include <array>

#include "platform/signals.h"
#include "platform/windows/interrupt_wake.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace grt {

namespace {

// ENABLE_VIRTUAL_TERMINAL_INPUT, which older SDK headers lack.
constexpr DWORD kVirtualTerminalInput = 0x0200;
// How often a wait on a pipe looks again: Windows cannot wait on an anonymous pipe's handle.
constexpr DWORD kPipePollMilliseconds = 10;
// More of one held key's repeats than this are not worth queueing.
constexpr WORD kMostRepeats = 16;

bool isModifierOnly(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

std::string describeInput() { return "standard input"; }

}  // namespace

std::optional<std::string> consoleKeyText(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return std::nullopt;
  wchar_t character = key.uChar.UnicodeChar;
  if (character != 0) return utf8FromWide(std::wstring_view(&character, 1));
  if (isModifierOnly(key.wVirtualKeyCode)) return std::nullopt;
  return std::string{'\0', static_cast<char>(key.wVirtualScanCode & 0xFF)};
}

WindowsKeyboard::WindowsKeyboard(HANDLE input) : input_(input) {
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) {
    ended_ = true;  // no standard input at all: nothing can answer
    return;
  }
  if (GetConsoleMode(input_, &originalMode_)) {
    isConsole_ = true;
    // No line editing and no echo; processed input stays, so Ctrl-C reaches the control handler
    // and never arrives as a key. VT input would turn keys into escape sequences.
    DWORD keyAtATime =
        (originalMode_ & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | kVirtualTerminalInput)) |
        ENABLE_PROCESSED_INPUT;
    if (!SetConsoleMode(input_, keyAtATime)) throwLastError("set the mode of", "the console");
    changed_ = true;
    return;
  }
  isPipe_ = GetFileType(input_) == FILE_TYPE_PIPE;
}

WindowsKeyboard::~WindowsKeyboard() { restore(); }

void WindowsKeyboard::restore() {
  if (!changed_) return;
  changed_ = false;
  SetConsoleMode(input_, originalMode_);
  FlushConsoleInputBuffer(input_);
}

std::optional<std::string> WindowsKeyboard::waitKey() {
  for (;;) {
    throwIfInterrupted();
    if (keys_.empty() && !ended_ && !readAvailable()) waitForInput();
    if (!keys_.empty()) {
      std::string key = std::move(keys_.front());
      keys_.pop_front();
      return key;
    }
    if (ended_) return std::nullopt;
  }
}

bool WindowsKeyboard::readAvailable() {
  std::size_t before = keys_.size();
  if (isConsole_) {
    DWORD events = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &events)) {
      throwLastError("read from", describeInput());
    }
    if (events > 0) readConsoleEvents();
  } else if (isPipe_) {
    DWORD available = 0;
    if (PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) {
      if (available > 0) readBytes(available);
    } else if (GetLastError() == ERROR_BROKEN_PIPE) {
      ended_ = true;  // the writer has closed its end
    } else {
      // A pipe that cannot be peeked at (Wine's pipes from a Linux shell) is read as a file is,
      // waiting in the read.
      isPipe_ = false;
      readBytes(256);
    }
  } else {
    readBytes(256);  // a file or a device: a read never waits for long
  }
  return keys_.size() > before || ended_;
}

void WindowsKeyboard::readConsoleEvents() {
  std::array<INPUT_RECORD, 64> records{};
  DWORD count = 0;
  if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &count)) {
    throwLastError("read from", describeInput());
  }
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType != KEY_EVENT) continue;  // mouse, focus, resizing: not keys
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    wchar_t character = key.uChar.UnicodeChar;
    if (key.bKeyDown && IS_HIGH_SURROGATE(character)) {
      highSurrogate_ = character;
      continue;
    }
    std::optional<std::string> text;
    if (key.bKeyDown && IS_LOW_SURROGATE(character) && highSurrogate_ != 0) {
      const wchar_t pair[2] = {highSurrogate_, character};
      text = utf8FromWide(std::wstring_view(pair, 2));
    } else {
      text = consoleKeyText(key);
    }
    highSurrogate_ = 0;
    if (!text) continue;
    WORD repeats = key.wRepeatCount == 0 ? 1 : std::min(key.wRepeatCount, kMostRepeats);
    for (WORD r = 0; r < repeats; ++r) keys_.push_back(*text);
  }
}

void WindowsKeyboard::readBytes(DWORD count) {
  std::array<char, 256> buffer{};
  DWORD got = 0;
  if (!ReadFile(input_, buffer.data(), std::min<DWORD>(count, buffer.size()), &got, nullptr)) {
    DWORD error = GetLastError();
    if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
      throwSystemError("read from", describeInput(), error);
    }
    got = 0;
  }
  if (got == 0) ended_ = true;
  for (DWORD i = 0; i < got; ++i) keys_.emplace_back(1, buffer[i]);
}

void WindowsKeyboard::waitForInput() {
  DWORD result;
  if (isConsole_) {
    const HANDLE handles[2] = {interruptWakeEvent(), input_};
    result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  } else if (isPipe_) {
    result = WaitForSingleObject(interruptWakeEvent(), kPipePollMilliseconds);
  } else {
    return;
  }
  if (result == WAIT_FAILED) throwLastError("wait for input from", describeInput());
  throwIfInterrupted();
}

}  // namespace grt
