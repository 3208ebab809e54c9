// What waiting and size cost: the processor time of a real conversion, which waits for the clock
// one second per card, and the peak memory of converting the largest category there can be.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_directory.h"
#include "bench_support.h"
#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "support/temp_dir.h"

namespace grt::bench {

namespace {

// Five active cards between inactive ones: a wait of about five seconds on the real clock.
constexpr std::int32_t kRealClockRecords = 11;

void BM_RealClockProcessorTime(benchmark::State& state) {
  test::WorkingDirectory inside(benchDirectory("real-clock"));
  PosixFileSystem files;
  PosixClock clock;
  CardStamps stamps(clock);
  for (auto _ : state) {
    writeHalfActiveCategory(categoryFileName(1), kRealClockRecords);
    CategoryStatus scanned = scanCategory(files, 1);
    double processorBefore = processorSeconds();
    auto start = std::chrono::steady_clock::now();
    convertCategory(files, stamps, scanned);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double processor = processorSeconds() - processorBefore;
    state.SetIterationTime(wall);
    state.counters["cards"] = activeCardsIn(kRealClockRecords);
    state.counters["cpu_ms"] = processor * 1000;
    state.counters["cpu_percent"] = 100 * processor / wall;
  }
}

// The largest file a category can be: record numbers are signed 16-bit.
constexpr std::int32_t kLargestRecords = 32767;
constexpr std::int32_t kSmallRecords = 101;

// Each conversion runs in a child forked from the same state of this process, so the two peaks
// differ only by what the conversion itself used (the scan of the file as the run does it
// included).
long peakOfConverting(int k) {
  return childPeakKib([k] {
    PosixFileSystem files;
    CountingClock clock;
    CardStamps stamps(clock);
    convertCategory(files, stamps, scanCategory(files, k));
  });
}

void BM_PeakMemory(benchmark::State& state) {
  test::WorkingDirectory inside(benchDirectory("memory"));
  for (auto _ : state) {
    writeHalfActiveCategory(categoryFileName(1), kSmallRecords);
    writeHalfActiveCategory(categoryFileName(2), kLargestRecords);
    auto start = std::chrono::steady_clock::now();
    long small = peakOfConverting(1);
    long large = peakOfConverting(2);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["small_file_kib"] = kSmallRecords * kOldRecordLength / 1024.0;
    state.counters["large_file_kib"] = kLargestRecords * kOldRecordLength / 1024.0;
    state.counters["small_peak_kib"] = static_cast<double>(small);
    state.counters["large_peak_kib"] = static_cast<double>(large);
    state.counters["growth_kib"] = static_cast<double>(large - small);
  }
}

}  // namespace

BENCHMARK(BM_RealClockProcessorTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace grt::bench
