// grtbook-inspect FILE...: shows what category files hold, before or after a conversion. It only
// reads: every file is opened read-only.

#include <cstdio>
#include <exception>
#include <string>

#include "inspect/card_inspection.h"
#include "platform/command_line.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/terminal_console.h"

namespace {

constexpr const char* kHelpText =
    "Usage: grtbook-inspect FILE...\n"
    "  or:  grtbook-inspect --help | --version\n"
    "\n"
    "Shows what category files of the Greetingsbook Door hold, before or after\n"
    "grtbook-upgrade converts them: the layout of each file (old, converted, invalid or\n"
    "unreadable), its header count, and one line per record. It only reads; no file\n"
    "is changed. A file named --help or --version is reached as ./--help or ./--version.\n"
    "\n"
    "Exit status: 0 every file is valid; 1 a file is invalid or unreadable (the others\n"
    "are still shown); 2 no file named.\n"
    "\n"
    "Full documentation: man grtbook-inspect\n";

}  // namespace

int main(int argc, char** argv) {
  switch (grt::infoRequest(argc, argv)) {
    case grt::InfoRequest::kHelp:
      return grt::printInfo("grtbook-inspect", kHelpText);
    case grt::InfoRequest::kVersion:
      return grt::printInfo("grtbook-inspect", grt::versionText("grtbook-inspect"));
    case grt::InfoRequest::kNone:
      break;
  }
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
