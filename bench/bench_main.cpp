// grtbook-bench: runs every benchmark, then sets each measurement beside its baseline from the
// same run and says whether its goal is met.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench_directory.h"
#include "platform/buffered_record_file.h"
#include "platform/posix/posix_files.h"

namespace {

// Keeps every run's result by name while the console shows them as usual.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only at a terminal, so the output can be pasted or logged as it is.
  GoalReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

  // With --benchmark_repetitions the median stands for the benchmark; otherwise its one run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        results_[run.run_name.str()] = run;
      } else if (run.run_type == Run::RT_Iteration) {
        results_.try_emplace(run.run_name.str(), run);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const Run* find(const std::string& name) const {
    auto found = results_.find(name);
    return found == results_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, Run> results_;
};

double counter(const benchmark::BenchmarkReporter::Run& run, const std::string& name) {
  auto found = run.counters.find(name);
  return found == run.counters.end() ? 0 : found->second.value;
}

void printGoals(const GoalReporter& reporter) {
  using Run = benchmark::BenchmarkReporter::Run;
  std::printf("\n| measurement | result | baseline | ratio | goal | met |\n");
  std::printf("|---|---|---|---|---|---|\n");

  // Throughput as a share of the baseline's: the baseline's time over the measured time.
  auto ratioRow = [&reporter](const char* title, const std::string& measured,
                              const std::string& baseline) {
    const Run* m = reporter.find(measured);
    const Run* b = reporter.find(baseline);
    if (m == nullptr || b == nullptr) return;
    double mTime = m->GetAdjustedRealTime();
    double bTime = b->GetAdjustedRealTime();
    double ratio = bTime / mTime;
    std::printf("| %s | %.1f ms | %.1f ms | %.2f | >= 0.50 | %s |\n", title, mTime, bTime, ratio,
                ratio >= 0.5 ? "yes" : "NO");
  };
  // Time as a multiple of the baseline's, for goals of the program against cat and cp.
  auto slowdownRow = [&reporter](const char* title, const std::string& measured,
                                 const std::string& baseline, double goal) {
    const Run* m = reporter.find(measured);
    const Run* b = reporter.find(baseline);
    if (m == nullptr || b == nullptr) return;
    double mTime = m->GetAdjustedRealTime();
    double bTime = b->GetAdjustedRealTime();
    double ratio = mTime / bTime;
    std::printf("| %s | %.1f ms | %.1f ms | %.2fx | <= %.2fx | %s |\n", title, mTime, bTime, ratio,
                goal, ratio <= goal ? "yes" : "NO");
  };
  slowdownRow("scan of 30 x 5,000 records, vs `cat` of the files", "BM_Scan",
              "BM_ScanCat/real_time", 1.05);
  slowdownRow("declined run (start, lock, scan, prompt) on 30 x 5,000 records, vs `cat`",
              "BM_DeclinedRun/real_time", "BM_ScanCat/real_time", 1.05);
  slowdownRow("--backdate pass over 30 x 5,000 records, vs `cp` + fsync + rename",
              "BM_BackdatedPass/manual_time", "BM_CopyPassBaseline/manual_time", 1.5);
  // The baselines move data in buffers of the size the program's record files use.
  const std::string buffer = std::to_string(grt::kRecordBufferBytes);
  ratioRow("scan of 30 x 5,000 records", "BM_Scan", "BM_ScanBaseline/" + buffer);
  ratioRow("convert 30,000 records", "BM_Convert/manual_time",
           "BM_ConvertBaseline/" + buffer + "/manual_time");

  if (const Run* run = reporter.find("BM_RealClockProcessorTime/iterations:1/manual_time")) {
    double percent = counter(*run, "cpu_percent");
    std::printf(
        "| processor time, 5 cards, real clock | %.1f ms cpu | %.2f s wall | %.3f%% | "
        "< 1%% | %s |\n",
        counter(*run, "cpu_ms"), run->GetAdjustedRealTime(), percent, percent < 1 ? "yes" : "NO");
  }
  if (const Run* run = reporter.find("BM_PeakMemory/iterations:1/manual_time")) {
    double growth = counter(*run, "growth_kib");
    double fileGrowth = counter(*run, "large_file_kib") - counter(*run, "small_file_kib");
    std::printf(
        "| peak memory, 32,767 vs 101 records | %.0f KiB | %.0f KiB | +%.0f KiB for +%.0f "
        "KiB of file | no growth (< 1 MiB) | %s |\n",
        counter(*run, "large_peak_kib"), counter(*run, "small_peak_kib"), growth, fileGrowth,
        growth < 1024 ? "yes" : "NO");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  grt::bench::removeBenchDirectory();
  printGoals(reporter);
  return 0;
}
