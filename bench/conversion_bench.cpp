// The conversion of one large category with a clock that never waits, so that only its file work
// is measured, against copying the same bytes with plain read() and write() calls.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_directory.h"
#include "bench_support.h"
#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "cards/category_scan.h"
#include "platform/buffered_record_file.h"
#include "platform/posix/posix_files.h"
#include "support/temp_dir.h"

namespace grt::bench {

namespace {

constexpr std::int32_t kRecords = 30000;
constexpr std::int64_t kInputBytes = std::int64_t{kRecords} * kOldRecordLength;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Convert(benchmark::State& state) {
  test::WorkingDirectory inside(benchDirectory("convert"));
  PosixFileSystem files;
  CountingClock clock;
  CardStamps stamps(clock);
  for (auto _ : state) {
    // The conversion replaces its input, so each round starts from a fresh old file.
    writeHalfActiveCategory(categoryFileName(1), kRecords);
    CategoryStatus scanned = scanCategory(files, 1);
    std::int64_t before = clock.seconds();
    auto start = std::chrono::steady_clock::now();
    convertCategory(files, stamps, scanned);
    state.SetIterationTime(secondsSince(start));
    if (clock.seconds() - before != activeCardsIn(kRecords)) {
      state.SkipWithError("the conversion stamped the wrong number of cards");
    }
  }
  state.SetBytesProcessed(state.iterations() * kInputBytes);
}

void BM_ConvertBaseline(benchmark::State& state) {
  test::WorkingDirectory inside(benchDirectory("copy"));
  auto bufferSize = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    writeHalfActiveCategory("source.dat", kRecords);
    auto start = std::chrono::steady_clock::now();
    std::int64_t copied = plainCopy("source.dat", "copy.dat", bufferSize);
    state.SetIterationTime(secondsSince(start));
    std::filesystem::remove("copy.dat");
    if (copied != kInputBytes) state.SkipWithError("the copy is not the expected size");
  }
  state.SetBytesProcessed(state.iterations() * kInputBytes);
}

constexpr std::int32_t kPassRecords = 5000;  // in each of the thirty categories
constexpr std::int64_t kPassBytes = std::int64_t{kMaxCategories} * kPassRecords * kOldRecordLength;

void writeThirtyCategories() {
  for (int k = 1; k <= kMaxCategories; ++k) {
    writeHalfActiveCategory(categoryFileName(k), kPassRecords);
  }
}

// The pass of a backdated run over thirty categories of 5,000 records: every card is stamped
// without a wait, so only the files' work is left, each file synced, read whole once more for the
// last look, and renamed into place.
void BM_BackdatedPass(benchmark::State& state) {
  test::WorkingDirectory inside(benchDirectory("backdated"));
  PosixFileSystem files;
  CountingClock clock;
  for (auto _ : state) {
    writeThirtyCategories();
    ScanResult scan = scanCategories(files, kMaxCategories);
    auto start = std::chrono::steady_clock::now();
    CardStamps stamps(clock);
    stamps.backdate(scan.totalActive);
    const std::int64_t before = clock.seconds();
    for (const CategoryStatus& category : scan.categories) {
      convertCategory(files, stamps, category);
    }
    state.SetIterationTime(secondsSince(start));
    if (clock.seconds() != before) state.SkipWithError("a backdated card waited for the clock");
  }
  state.SetBytesProcessed(state.iterations() * kPassBytes);
}

// The same bytes copied as an operator would replace the files by hand, with the same
// durability: cp into a directory beside them, then each copy synced and renamed over its
// original, and the directory synced after each rename.
void BM_CopyPassBaseline(benchmark::State& state) {
  const std::filesystem::path directory = benchDirectory("copied");
  test::WorkingDirectory inside(directory);
  std::filesystem::create_directory("copies");
  std::vector<std::string> command{"cp"};
  for (int k = 1; k <= kMaxCategories; ++k) command.push_back(categoryFileName(k));
  command.push_back("copies");
  for (auto _ : state) {
    writeThirtyCategories();
    auto start = std::chrono::steady_clock::now();
    runProgram(command);
    for (int k = 1; k <= kMaxCategories; ++k) {
      const std::string copy = "copies/" + categoryFileName(k);
      syncPath(copy);
      std::filesystem::rename(copy, categoryFileName(k));
      syncPath(".");
    }
    state.SetIterationTime(secondsSince(start));
  }
  state.SetBytesProcessed(state.iterations() * kPassBytes);
}

}  // namespace

BENCHMARK(BM_BackdatedPass)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPassBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertBaseline)
    ->Arg(kOldRecordLength)
    ->Arg(kRecordBufferBytes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace grt::bench
