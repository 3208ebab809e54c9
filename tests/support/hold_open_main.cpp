// A stand-in for the door on another node, for the Windows tests: it opens a file for reading and
// writing as the door does (sharing reads and writes only), with "read" for reading only as a
// node that shows the cards does (sharing the same), or with "read-share-delete" for reading only
// sharing reads and deletion (as a virus scanner or an indexer may), says "holding" on standard
// output, and keeps the file open until its standard input ends.
//
//   hold_open FILE [read | read-share-delete]

#include <windows.h>

#include <cstdio>
#include <string_view>

int wmain(int argc, wchar_t** argv) {
  const std::wstring_view mode = argc == 3 ? argv[2] : L"";
  const bool sharesDeletion = mode == L"read-share-delete";
  const bool readOnly = mode == L"read" || sharesDeletion;
  if (argc < 2 || argc > 3 || (argc == 3 && !readOnly)) {
    std::fputs("usage: hold_open FILE [read | read-share-delete]\n", stderr);
    return 2;
  }
  HANDLE file = CreateFileW(
      argv[1], readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
      sharesDeletion ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: cannot open the file: error %lu\n", GetLastError());
    return 1;
  }
  std::puts("holding");
  std::fflush(stdout);
  char buffer[64];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
         got > 0) {
  }
  CloseHandle(file);
  return 0;
}
