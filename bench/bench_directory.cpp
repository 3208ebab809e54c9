#include "bench_directory.h"

#include <memory>

#include "support/temp_dir.h"

namespace grt::bench {

namespace {

// The one run-wide directory; the benchmark library calls each benchmark several times, and the
// files are expensive to write, so they are made once and kept until the run ends.
std::unique_ptr<test::TempDir>& runDirectory() {
  static std::unique_ptr<test::TempDir> directory;
  return directory;
}

}  // namespace

std::filesystem::path benchDirectory(const std::string& subdirectory) {
  auto& directory = runDirectory();
  if (!directory) directory = std::make_unique<test::TempDir>();
  std::filesystem::path path = directory->path() / subdirectory;
  std::filesystem::create_directories(path);
  return path;
}

void removeBenchDirectory() { runDirectory().reset(); }

}  // namespace grt::bench
