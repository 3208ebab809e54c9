#include "support/fast_clock.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/built_programs.h"
#include "target_system.h"

namespace grt::test {

namespace {

// libfaketime lives in a directory named after the machine's architecture; a cross build's
// programs need the target's.
std::string fakeTimeLibrary() {
  std::error_code ignored;
  if (kLibraryArchitecture[0] != '\0') {
    std::filesystem::path library =
        std::filesystem::path("/usr/lib") / kLibraryArchitecture / "faketime" / "libfaketime.so.1";
    if (std::filesystem::exists(library, ignored)) return library.string();
    const std::string package = kDebianArchitecture[0] != '\0'
                                    ? std::string("libfaketime:") + kDebianArchitecture
                                    : std::string("the faketime package");
    throw std::runtime_error(library.string() + " not found (install " + package + ")");
  }
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ignored)) {
    std::filesystem::path library = entry.path() / "faketime" / "libfaketime.so.1";
    if (std::filesystem::exists(library, ignored)) return library.string();
  }
  throw std::runtime_error("libfaketime.so.1 not found (install the faketime package)");
}

}  // namespace

std::vector<std::string> fastClockEnvironment(int speedUp) {
  // A sanitizer build wants its runtime first among the preloaded libraries; let it run anyway.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asanOptions = (asan != nullptr && *asan != '\0') ? std::string(asan) + ":" : "";
  // NO_FAKE_STAT: the library fakes the times that some calls of the stat family give and not
  // others, and the program compares a file's last change as one call and another see it.
  return {"LD_PRELOAD=" + fakeTimeLibrary(), "FAKETIME=+0 x" + std::to_string(speedUp),
          "NO_FAKE_STAT=1", "ASAN_OPTIONS=" + asanOptions + "verify_asan_link_order=0"};
}

std::string fastClockUnavailable() {
  if (!programsEmulated()) return "";
  try {
    fakeTimeLibrary();
    return "";
  } catch (const std::runtime_error& missing) {
    return std::string("cannot run under qemu with a fast clock: ") + missing.what();
  }
}

}  // namespace grt::test
