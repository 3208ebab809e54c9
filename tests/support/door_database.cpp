#include "support/door_database.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "cards/card_records.h"

namespace grt::test {

namespace {

// libfaketime lives in a directory named after the machine's architecture.
std::string fakeTimeLibrary() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ignored)) {
    std::filesystem::path library = entry.path() / "faketime" / "libfaketime.so.1";
    if (std::filesystem::exists(library, ignored)) return library.string();
  }
  throw std::runtime_error("libfaketime.so.1 not found (install the faketime package)");
}

}  // namespace

void writeDoorDatabase(const TempDir& dir, const std::vector<CategoryFixture>& categories) {
  std::string config =
      "C:\\PCB\\GRTBOOK\r\nTest BBS\r\n3\r\n4\r\n5\r\nSince 1993\r\n7\r\n8\r\n9\r\n";
  for (std::size_t i = 0; i < categories.size(); ++i) {
    config += categories[i].name + "\r\n";
    dir.writeBytes(categoryFileName(static_cast<int>(i) + 1), categories[i].file);
  }
  dir.writeText("door.cfg", config);
}

PtyProgram upgradeWithFastClock(const TempDir& dir, int speedUp) {
  const char* program = std::getenv("GRTBOOK_UPGRADE");
  if (program == nullptr) throw std::runtime_error("GRTBOOK_UPGRADE is not set");
  PtyProgram upgrade;
  upgrade.path = program;
  upgrade.arguments = {"door.cfg"};
  upgrade.workingDirectory = dir.path().string();
  // The variables go straight to the program instead of through the faketime wrapper, which
  // would stand between the test and the program's process and keep a signal from reaching it.
  upgrade.environment = {
      "LD_PRELOAD=" + fakeTimeLibrary(),
      "FAKETIME=+0 x" + std::to_string(speedUp),
  };
  // A sanitizer build would refuse to start with a library preloaded before its runtime.
  const char* asanOptions = std::getenv("ASAN_OPTIONS");
  upgrade.environment.push_back("ASAN_OPTIONS=" + std::string(asanOptions ? asanOptions : "") +
                                ":verify_asan_link_order=0");
  return upgrade;
}

}  // namespace grt::test
