/*
 * Both functions write the whole text by looping: each call's count is dropped from the front, and
 * a failed call or one that takes nothing returns false.
 */
#include "platform/windows/handle_output.h"

#include <algorithm>

namespace grt {

bool writeAllToConsole(HANDLE console, std::wstring_view text) {
  // Older consoles refuse a single write of more than about 64 KiB.
  constexpr std::size_t kPiece = 8192;
  while (!text.empty()) {
    DWORD put = 0;
    const DWORD size = static_cast<DWORD>(std::min(text.size(), kPiece));
    // Stopping when nothing is taken keeps the loop from spinning forever.
    if (!WriteConsoleW(console, text.data(), size, &put, nullptr) || put == 0) return false;
    text.remove_prefix(put);
  }
  return true;
}

bool writeAllToFile(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
        put == 0) {
      return false;
    }
    bytes.remove_prefix(put);
  }
  return true;
}

}  // namespace grt
