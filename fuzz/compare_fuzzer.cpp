// Any bytes as a backup and its conversion, compared as grtbook-inspect --compare compares them,
// file by file and directory by directory: nothing crashes, and a NEW that is missing or cut short
// is never taken for a conversion, whatever the verdict on the whole one was.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_directory.h"
#include "inspect/conversion_check.h"
#include "platform/posix/posix_files.h"
#include "support/card_fixtures.h"

namespace {

using grt::test::Bytes;

constexpr std::size_t kMaxSize = 64 * 1024;

void require(bool condition) {
  if (!condition) std::abort();
}

void writeFile(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// True when every check of comparing the two says carried.
bool allCarried(grt::FileSystem& files, const std::string& oldPath, const std::string& newPath) {
  try {
    const std::vector<grt::FileCheck> checks = grt::compareConversion(files, oldPath, newPath);
    for (const grt::FileCheck& check : checks) {
      if (!check.carried) return false;
    }
    return !checks.empty();
  } catch (const grt::CompareUsageError&) {
    return false;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > kMaxSize) return -1;
  grt::fuzz::enterFuzzDirectory();
  // The first two bytes give OLD's length, little-endian; NEW is the rest.
  const auto wanted = static_cast<std::size_t>(data[0] | (data[1] << 8));
  const std::size_t split = std::min(size - 2, wanted);
  const Bytes oldFile(data + 2, data + 2 + split);
  const Bytes newFile(data + 2 + split, data + size);
  std::filesystem::create_directories("a");
  std::filesystem::create_directories("b");
  writeFile("a/cat1.dat", oldFile);
  writeFile("b/cat1.dat", newFile);

  grt::PosixFileSystem files;
  for (const auto& [first, second] : {std::pair<std::string, std::string>{"a", "b"},
                                      {"b", "a"},
                                      {"a/cat1.dat", "b/cat1.dat"},
                                      {"b/cat1.dat", "a/cat1.dat"}}) {
    const bool directories = first.find('/') == std::string::npos;
    const std::string secondFile = directories ? second + "/cat1.dat" : second;
    const Bytes whole = secondFile == "b/cat1.dat" ? newFile : oldFile;
    if (!allCarried(files, first, second) || whole.empty()) continue;
    // Carried whole: cut short by one byte, or gone, it never is.
    writeFile(secondFile, Bytes(whole.begin(), whole.end() - 1));
    require(!allCarried(files, first, second));
    std::filesystem::remove(secondFile);
    require(!allCarried(files, first, second));
    writeFile(secondFile, whole);
  }
  std::filesystem::remove_all("a");
  std::filesystem::remove_all("b");
  return 0;
}
