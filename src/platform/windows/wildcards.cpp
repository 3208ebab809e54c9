// Wildcards in file arguments, which cmd leaves to the program, as DOS did.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/system_platform.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace grt {

namespace {

bool hasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// The same order as dir shows on NTFS: by name, without regard to case.
bool beforeIgnoringCase(const std::string& a, const std::string& b) {
  const std::wstring wa = wideFromUtf8(a);
  const std::wstring wb = wideFromUtf8(b);
  return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_LESS_THAN;
}

}  // namespace

// Only the last part may hold a pattern, as with dir: "C:\BBS\cat*.dat", not "C:\B*\cat1.dat".
// The names come back with the argument's directory in front, as it was typed.
std::vector<std::string> namesMatching(const std::string& argument) {
  const std::size_t separator = argument.find_last_of(pathSeparators());
  const std::size_t lastPart =
      separator == std::string::npos ? pathRootLength(argument) : separator + 1;
  if (!hasWildcard(argument.substr(lastPart))) return {argument};
  const std::string prefix = argument.substr(0, lastPart);

  WIN32_FIND_DATAW entry{};
  // FindExInfoBasic: the long names only. A pattern still matches a short 8.3 name, as in cmd.
  HANDLE search = FindFirstFileExW(wideName("expand", argument).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return names;
    throwSystemError("expand", argument, error);
  }
  DWORD error = ERROR_NO_MORE_FILES;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(prefix + utf8FromWide(name));
  } while (FindNextFileW(search, &entry) || (error = GetLastError()) != ERROR_NO_MORE_FILES);
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) throwSystemError("expand", argument, error);
  std::sort(names.begin(), names.end(), beforeIgnoringCase);
  return names;
}

}  // namespace grt
