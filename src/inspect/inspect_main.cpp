// grtbook-inspect FILE...: shows what category files hold, before or after a conversion. It only
// reads: every file is opened read-only.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "inspect/card_inspection.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> names = grt::programArguments(argc, argv);
  if (names.empty()) {
    std::fputs("usage: grtbook-inspect FILE...\n", stderr);
    return 2;
  }
  bool utf8 = grt::standardOutputTakesUtf8();
  std::unique_ptr<grt::FileSystem> files = grt::makeSystemFileSystem();
  bool allValid = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A fresh Inspection for each file: when inspectCategoryFile throws, the error goes to
    // standard error and this default-made one supplies the file's validity and lines.
    grt::Inspection inspection;
    try {
      inspection = grt::inspectCategoryFile(*files, names[i], utf8);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "grtbook-inspect: %s\n", error.what());
    }
    allValid = allValid && inspection.valid;
    // A blank line between files, never before the first.
    if (i > 0) std::fputs("\n", stdout);
    for (const std::string& line : inspection.lines) {
      std::fputs(line.c_str(), stdout);
      std::fputs("\n", stdout);
    }
  }
  // Exit 1 when any file was not valid; 2 is only for no names given.
  return allValid ? 0 : 1;
}
