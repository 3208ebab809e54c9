#include "platform/windows/windows_error.h"

#include "platform/errors.h"
#include "platform/windows/wide_text.h"

namespace grt {

std::string systemMessage(DWORD errorCode) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, errorCode, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  if (message.empty()) return "Windows error " + std::to_string(errorCode);
  return utf8FromWide(message);
}

void throwLastError(const std::string& operation, const std::string& fileName,
                    const std::string& detail) {
  throwSystemError(operation, fileName, GetLastError(), detail);
}

// A file that another program holds open (the door on some node, most likely) is refused by
// Windows' share modes with words that do not say what to do about it.
std::string reasonFor(DWORD errorCode) {
  if (errorCode == ERROR_SHARING_VIOLATION || errorCode == ERROR_LOCK_VIOLATION) {
    return "another program has it open; stop the door on every node and run the program again";
  }
  return systemMessage(errorCode);
}

void throwSystemError(const std::string& operation, const std::string& fileName, DWORD errorCode,
                      const std::string& detail) {
  throw OsError(operation, fileName, static_cast<int>(errorCode), detail, reasonFor(errorCode));
}

}  // namespace grt
