/*
 * Gives a fuzzing process one working directory of its own. The directory is made under the
 * system's temporary directory on the first call, entered on every call, and removed with its
 * contents at exit. Its path is held in a function-local static.
 */
#include "fuzz_directory.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace grt::fuzz {

namespace {

std::filesystem::path& fuzzDirectory() {
  static std::filesystem::path path;
  return path;
}

void removeFuzzDirectory() {
  std::error_code ignored;
  // Leaves the directory first, so it is not the working directory while it is being removed.
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  std::filesystem::remove_all(fuzzDirectory(), ignored);
}

}  // namespace

void enterFuzzDirectory() {
  if (fuzzDirectory().empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "grtbook-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    fuzzDirectory() = pattern;
    std::atexit(removeFuzzDirectory);
  }
  std::filesystem::current_path(fuzzDirectory());
}

}  // namespace grt::fuzz
