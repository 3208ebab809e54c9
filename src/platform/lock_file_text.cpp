#include "platform/lock_file_text.h"

#include <charconv>

namespace grt {

namespace {

constexpr std::string_view kFirstLine = "grtbook lock file: a run converts the card files here";

std::optional<std::int64_t> numberIn(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The text behind `key` on its own line, or nullopt.
std::optional<std::string_view> fieldOf(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;  // a last line not written in full
    std::string_view line = text.substr(at, end - at);
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ' ') {
      return line.substr(key.size() + 1);
    }
    at = end + 1;
  }
  return std::nullopt;
}

std::string counted(std::int64_t n, const char* unit) {
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

}  // namespace

std::string lockFileText(const LockFileOwner& owner) {
  return std::string(kFirstLine) + "\nhost " + owner.host + "\nmachine " + owner.machine +
         "\nboot " + owner.boot + "\nprocess-space " + owner.processSpace + "\nprocess " +
         std::to_string(owner.process) + "\nprocess-start " + std::to_string(owner.processStart) +
         "\nstarted " + std::to_string(owner.startedSeconds) + "\n";
}

std::optional<LockFileOwner> readLockFileText(std::string_view text) {
  if (!text.starts_with(std::string(kFirstLine) + "\n")) return std::nullopt;
  const auto host = fieldOf(text, "host");
  const auto process = fieldOf(text, "process");
  const auto started = fieldOf(text, "started");
  if (!host || host->empty() || !process || !started) return std::nullopt;
  const auto processNumber = numberIn(*process);
  const auto startedSeconds = numberIn(*started);
  if (!processNumber || *processNumber <= 0 || !startedSeconds) return std::nullopt;
  LockFileOwner owner{std::string(*host), "", "", "", *processNumber, 0, *startedSeconds};
  // A file of an earlier version names no machine id nor boot: whose it is cannot be told.
  const auto machine = fieldOf(text, "machine");
  if (!machine) return owner;
  const auto boot = fieldOf(text, "boot");
  const auto processSpace = fieldOf(text, "process-space");
  const auto processStart = fieldOf(text, "process-start");
  if (!boot || !processSpace || !processStart) return std::nullopt;
  const auto startNumber = numberIn(*processStart);
  if (!startNumber) return std::nullopt;
  owner.machine = *machine;
  owner.boot = *boot;
  owner.processSpace = *processSpace;
  owner.processStart = *startNumber;
  return owner;
}

namespace {

// What the owner's process proves, when it is of the judging run's own machine, boot and
// process id space: running only when a process of its number runs that started when it did. A
// process whose start cannot be read now, or could not be when the lock was taken, is taken to
// be it.
LockHolder::Standing standingOfProcess(const LockFileOwner& owner, const LockJudge& judge) {
  const ProcessSeen seen = judge.look(owner.process);
  if (!seen.exists) return LockHolder::Standing::kEnded;
  const bool startsKnown = seen.start && owner.processStart != 0;
  if (startsKnown && *seen.start != owner.processStart) return LockHolder::Standing::kNumberReused;
  return LockHolder::Standing::kRunning;
}

// Whether two runs are in one running system: one boot of one kernel. A boot id is drawn at
// random at each boot, so no other machine has it, not even one whose disk was copied from this
// one's. Windows keeps none: its runs give the boot's time in seconds instead, worked out from
// the clock and the time since the boot, which drift apart a little; such times match up to half
// a minute apart, and only on machines of the same machine id, since other machines boot at the
// same time too.
bool sameRunningSystem(const LockFileOwner& a, const LockFileOwner& b) {
  if (a.boot.empty() || b.boot.empty()) return false;
  const auto timeA = numberIn(a.boot);
  const auto timeB = numberIn(b.boot);
  if (!timeA || !timeB) return a.boot == b.boot;
  return !a.machine.empty() && a.machine == b.machine && *timeA - *timeB <= 30 &&
         *timeB - *timeA <= 30;
}

LockHolder::Standing standingOf(const LockFileOwner& owner, const LockJudge& judge) {
  using Standing = LockHolder::Standing;
  const LockFileOwner& self = judge.self;
  if (owner.machine.empty() && owner.boot.empty()) return Standing::kUnknownMachine;
  const bool machinesKnown = !owner.machine.empty() && !self.machine.empty();
  if (machinesKnown && owner.machine != self.machine) {
    return owner.host == self.host ? Standing::kOtherMachineOfThisName : Standing::kOtherMachine;
  }
  if (sameRunningSystem(owner, self)) {
    if (owner.processSpace != self.processSpace) return Standing::kOtherProcessSpace;
    return standingOfProcess(owner, judge);
  }
  if (!machinesKnown) return Standing::kUnknownMachine;
  // A machine whose disk was copied from another has its machine id too: on a share an earlier
  // boot of this machine looks just like such a twin running now.
  if (owner.boot.empty() || self.boot.empty() || !judge.localFileSystem) {
    return Standing::kEarlierBootOrTwin;
  }
  return Standing::kEarlierBoot;
}

}  // namespace

LockHolder lockHolderOf(std::string_view text, const std::string& lockFile,
                        const LockJudge& judge) {
  LockHolder holder;
  holder.lockFile = lockFile;
  const std::optional<LockFileOwner> owner = readLockFileText(text);
  if (!owner) {
    holder.kind = LockHolder::Kind::kUnknownFile;
    return holder;
  }
  holder.kind = LockHolder::Kind::kRun;
  holder.host = owner->host;
  holder.process = owner->process;
  holder.ageSeconds = judge.now - owner->startedSeconds;
  holder.standing = standingOf(*owner, judge);
  return holder;
}

std::string ageText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 120) return counted(seconds, "second");
  if (seconds < 2 * 3600) return counted(seconds / 60, "minute");
  if (seconds < 2 * 86400) return counted(seconds / 3600, "hour");
  return counted(seconds / 86400, "day");
}

}  // namespace grt
