// The conversion of one large category with a clock that never waits, so that only its file work
// is measured, against copying the same bytes with plain read() and write() calls.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_directory.h"
#include "bench_support.h"
#include "cards/card_records.h"
#include "cards/category_conversion.h"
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
    CategoryStatus scanned = examineCategory(files, 1);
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

}  // namespace

BENCHMARK(BM_Convert)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertBaseline)
    ->Arg(kOldRecordLength)
    ->Arg(kRecordBufferBytes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace grt::bench
