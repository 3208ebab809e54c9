// grtbook-inspect FILE...: shows what category files hold, before or after a conversion. It only
// reads: every file is opened read-only.

#include <cstdio>
#include <exception>
#include <string>

#include "inspect/card_inspection.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/terminal_console.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: grtbook-inspect FILE...\n", stderr);
    return 2;
  }
  bool utf8 = grt::localeIsUtf8();
  grt::PosixFileSystem files;
  bool allValid = true;
  for (int i = 1; i < argc; ++i) {
    grt::Inspection inspection;
    try {
      inspection = grt::inspectCategoryFile(files, argv[i], utf8);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "grtbook-inspect: %s\n", error.what());
    }
    allValid = allValid && inspection.valid;
    if (i > 1) std::fputs("\n", stdout);
    for (const std::string& line : inspection.lines) {
      std::fputs(line.c_str(), stdout);
      std::fputs("\n", stdout);
    }
  }
  return allValid ? 0 : 1;
}
