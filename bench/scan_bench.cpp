// The scan validates every category before the prompt, reading each file to its last counted
// card. It is measured against reading the same files with plain read() calls.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include "bench_directory.h"
#include "bench_support.h"
#include "cards/card_records.h"
#include "cards/category_scan.h"
#include "platform/buffered_record_file.h"
#include "platform/posix/posix_files.h"
#include "support/door_config_text.h"
#include "support/temp_dir.h"

namespace grt::bench {

namespace {

constexpr std::int32_t kRecordsPerCategory = 5000;

// Thirty full categories and the door's configuration listing them, written once for the run.
std::filesystem::path scanDirectory() {
  static const std::filesystem::path directory = [] {
    std::filesystem::path path = benchDirectory("scan");
    test::WorkingDirectory inside(path);
    std::vector<std::string> names;
    for (int k = 1; k <= kMaxCategories; ++k) {
      writeHalfActiveCategory(categoryFileName(k), kRecordsPerCategory);
      names.push_back("Category " + std::to_string(k));
    }
    std::ofstream("door.cfg", std::ios::binary) << test::doorConfigText("Left", "Right", names);
    return path;
  }();
  return directory;
}

constexpr std::int64_t kScanBytes =
    std::int64_t{kMaxCategories} * kRecordsPerCategory * kOldRecordLength;

void BM_Scan(benchmark::State& state) {
  test::WorkingDirectory inside(scanDirectory());
  PosixFileSystem files;
  for (auto _ : state) {
    ScanResult result = scanCategories(files, kMaxCategories);
    if (result.totalActive != kMaxCategories * activeCardsIn(kRecordsPerCategory)) {
      state.SkipWithError("the scan counted the wrong number of cards");
    }
  }
  state.SetBytesProcessed(state.iterations() * kScanBytes);
}

// What the issue of speed is measured against: cat reading the same thirty files, as a process
// of its own, output thrown away.
void BM_ScanCat(benchmark::State& state) {
  test::WorkingDirectory inside(scanDirectory());
  std::vector<std::string> command{"cat"};
  for (int k = 1; k <= kMaxCategories; ++k) command.push_back(categoryFileName(k));
  for (auto _ : state) runProgram(command);
  state.SetBytesProcessed(state.iterations() * kScanBytes);
}

// The scan as an operator meets it: the real program started on the thirty categories, which
// locks the directory, scans, shows its prompt and reads the answer "N" waiting on its standard
// input, and ends declined (status 3). Measured against BM_ScanCat, both processes started alike.
void BM_DeclinedRun(benchmark::State& state) {
  test::WorkingDirectory inside(scanDirectory());
  // GRTBOOK_UPGRADE names another build's program, to compare builds in the same session.
  const char* other = std::getenv("GRTBOOK_UPGRADE");
  const std::vector<std::string> command{other != nullptr ? other : GRTBOOK_UPGRADE_PATH,
                                         "door.cfg"};
  constexpr int kDeclined = 3;
  for (auto _ : state) runProgram(command, "N", kDeclined);
  state.SetBytesProcessed(state.iterations() * kScanBytes);
}

void BM_ScanBaseline(benchmark::State& state) {
  test::WorkingDirectory inside(scanDirectory());
  auto bufferSize = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::int64_t total = 0;
    for (int k = 1; k <= kMaxCategories; ++k) total += plainRead(categoryFileName(k), bufferSize);
    if (total != kScanBytes) state.SkipWithError("the files are not the expected size");
  }
  state.SetBytesProcessed(state.iterations() * kScanBytes);
}

}  // namespace

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
// Timed by the wall clock: the processor time of these is the waiting parent's, next to nothing,
// and would have the library repeat them hundreds of times per measurement.
BENCHMARK(BM_ScanCat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeclinedRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanBaseline)
    ->Arg(kOldRecordLength)
    ->Arg(kRecordBufferBytes)
    ->Unit(benchmark::kMillisecond);

}  // namespace grt::bench
