#pragma once

// What the benchmarks share: a clock that never waits, category files written straight to disk,
// and the plain-I/O loops that the program's own reading and writing are measured against.

#include <sys/resource.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace grt::bench {

// A clock that moves one second each time the program would sleep, so a conversion runs at the
// speed of its file I/O while every card still gets a distinct date code.
class CountingClock : public Clock {
 public:
  ClockReading now() override;
  void sleepUntilNextSecond() override { ++seconds_; }
  void sleepSeconds(std::int32_t seconds) override { seconds_ += seconds; }

  std::int64_t seconds() const { return seconds_ - kStart; }

 private:
  static constexpr std::time_t kStart = 1'700'000'000;  // November 2023
  std::time_t seconds_ = kStart;
  std::time_t formattedDay_ = -1;
  std::string dateText_;
};

// Writes an old-layout category file of `records` records (the header included) in which every
// second card is active and the header counts them all, so the last card is the last active one
// and both the scan and the conversion read the whole file. Flushed to disk, so the write-back of
// this setup never lands inside a measurement.
void writeHalfActiveCategory(const std::string& name, std::int32_t records);

// The number of active cards writeHalfActiveCategory puts in a file of that many records.
std::int32_t activeCardsIn(std::int32_t records);

// Reads the file from start to end with read() calls of bufferSize bytes; returns the bytes read.
std::int64_t plainRead(const std::string& name, std::size_t bufferSize);

// Copies the file with read() and write() calls of bufferSize bytes into a new file, which is
// synced and closed as the conversion does with its output; returns the bytes copied.
std::int64_t plainCopy(const std::string& from, const std::string& to, std::size_t bufferSize);

// Runs a program (found on PATH, or by its path) with these arguments and its standard output on
// /dev/null, and waits for it; throws unless it exits with status 0.
void runProgram(const std::vector<std::string>& argv);

// The same with `input` waiting in a pipe on its standard input, as an operator's answer typed
// ahead; throws unless it exits with `expectedStatus`.
void runProgram(const std::vector<std::string>& argv, const std::string& input, int expectedStatus);

// Makes what was written to the file, or to the directory's entries, durable.
void syncPath(const std::string& path);

// Seconds of processor time (user and system) that the process has used so far.
double processorSeconds();

// Peak resident memory of a child process that runs `work`, in KiB (ru_maxrss from wait4).
long childPeakKib(const std::function<void()>& work);

}  // namespace grt::bench
