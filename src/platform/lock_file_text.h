#pragma once

// What a run writes into the lock file it keeps in a directory (grtbook.lck), and how a run that
// finds one reads it back: which machine, which process, since when. Every node of a board reads
// the same file, whatever locks its own machine keeps.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace grt {

// A run that holds a directory's lock file.
struct LockFileOwner {
  std::string host;                 // the machine's name, as the run's machine gives it
  std::int64_t process = 0;         // the run's process id on that machine
  std::int64_t startedSeconds = 0;  // when it took the lock, in seconds since 1970 (UTC)
  bool operator==(const LockFileOwner&) const = default;
};

// The file's text: a first line that says what the file is, then one line for each field.
std::string lockFileText(const LockFileOwner& owner);

// The owner the text names, or nullopt when it is not a lock file of this program in full (a
// file of another program, or one a run has created and not yet written).
std::optional<LockFileOwner> readLockFileText(std::string_view text);

// Who a lock file's text says holds it: kRun or kUnknownFile. `thisHost` is this machine's name,
// `now` the time in seconds since 1970, and `running` tells whether a process of this machine runs.
LockHolder lockHolderOf(std::string_view text, const std::string& lockFile,
                        const std::string& thisHost, std::int64_t now,
                        const std::function<bool(std::int64_t)>& running);

// How long ago, in words: "5 seconds", "3 minutes", "2 hours", "4 days". Never negative: a clock
// of another machine that runs ahead gives "0 seconds".
std::string ageText(std::int64_t seconds);

}  // namespace grt
