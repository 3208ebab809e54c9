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
  return std::string(kFirstLine) + "\nhost " + owner.host + "\nprocess " +
         std::to_string(owner.process) + "\nstarted " + std::to_string(owner.startedSeconds) + "\n";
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
  return LockFileOwner{std::string(*host), *processNumber, *startedSeconds};
}

LockHolder lockHolderOf(std::string_view text, const std::string& lockFile,
                        const std::string& thisHost, std::int64_t now,
                        const std::function<bool(std::int64_t)>& running) {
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
  holder.ageSeconds = now - owner->startedSeconds;
  holder.thisHost = owner->host == thisHost;
  holder.running = holder.thisHost && running(owner->process);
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
