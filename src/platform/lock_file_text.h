#pragma once

// What a run writes into the lock file it keeps in a directory (grtbook.lck), and how a run that
// finds one reads it back and judges it. Every node of a board reads the same file, whatever
// locks its own machine keeps, and a host name says nothing sure: names repeat across machines.
// So the file names its run by machine id, boot id, process id space, process id and the
// process's start time, and a run takes a lock file over only when these prove its run ended.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace grt {

// A run that holds a directory's lock file, or the run that looks at one.
struct LockFileOwner {
  std::string host;                 // the machine's name, for people only
  std::string machine;              // the machine's id; "" in a lock file of an earlier version
  std::string boot;                 // the id of the machine's boot the run is in
  std::string processSpace;         // the process id space (pid namespace) the run is in
  std::int64_t process = 0;         // the run's process id in that space
  std::int64_t processStart = 0;    // when that process started, in the system's own count;
                                    // 0 when it could not be read
  std::int64_t startedSeconds = 0;  // when it took the lock, in seconds since 1970 (UTC)
  bool operator==(const LockFileOwner&) const = default;
};

// The file's text: a first line that says what the file is, then one line for each field.
std::string lockFileText(const LockFileOwner& owner);

// The owner the text names, or nullopt when it is not a lock file of this program in full (a
// file of another program, or one a run has created and not yet written). A lock file of an
// earlier version, which named no machine id, gives an owner whose machine is "".
std::optional<LockFileOwner> readLockFileText(std::string_view text);

// What this machine says of a process of its own process id space.
struct ProcessSeen {
  bool exists = false;
  std::optional<std::int64_t> start;  // when it started, when that can be read
};

// What a run judges a lock file by: itself (its machine, boot and process id space), the time,
// whether the directory lies on a file system only this machine reaches (a local disk, not a
// share), and a look at a process of its own process id space.
struct LockJudge {
  LockFileOwner self;
  std::int64_t now = 0;
  bool localFileSystem = false;
  std::function<ProcessSeen(std::int64_t)> look;
};

// Who a lock file's text says holds it: kRun with its standing, or kUnknownFile.
LockHolder lockHolderOf(std::string_view text, const std::string& lockFile, const LockJudge& judge);

// How long ago, in words: "5 seconds", "3 minutes", "2 hours", "4 days". Never negative: a clock
// of another machine that runs ahead gives "0 seconds".
std::string ageText(std::int64_t seconds);

}  // namespace grt
