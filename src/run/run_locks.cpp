/*
 * Holds one lock per directory, found by its FileIdentity so that a directory is never locked
 * twice. The locks are released in reverse order at destruction, and any lock file left behind
 * becomes a note for the run. requireLockFiles runs after the scan and refuses when a category to
 * convert has no lock file in its directory. makeDurable forces each lock file to stable storage.
 */
#include "run/run_locks.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "cards/category_recheck.h"
#include "cards/category_replacement.h"
#include "platform/errors.h"
#include "run/directory_lock.h"

namespace grt {

const RunLocks::Held* RunLocks::find(const FileIdentity& directory) const {
  for (const Held& held : held_) {
    if (held.directory == directory) return &held;
  }
  return nullptr;
}

RunLocks::~RunLocks() {
  // Every lock is released even when an earlier release threw, because each one is caught on its
  // own.
  for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
    try {
      if (std::optional<std::string> left = held->lock->release()) {
        notes_.push_back(*left + "; once no " + programName(Direction::kUpgrade) + " or " +
                         programName(Direction::kDowngrade) +
                         " is running on any node, remove it by hand");
      }
    } catch (const std::exception&) {
      // The lock ends with its object all the same; nothing here may stop the run's own report.
    }
  }
}

void RunLocks::lock(Directory& directory) {
  try {
    // A DirectoryReplaced error from reading the identity or from lockOrRefuse gets the
    // stop-the-door advice. Other errors pass through unchanged.
    const FileIdentity identity = directory.info().identity;
    if (find(identity) != nullptr) return;
    held_.push_back({identity, lockOrRefuse(directory, direction_)});
  } catch (const DirectoryReplaced& error) {
    throw std::runtime_error(std::string(error.what()) + "; " + stopTheDoor(direction_));
  }
}

void RunLocks::makeDurable() {
  for (Held& held : held_) held.lock->makeDurable();
}

void RunLocks::requireLockFiles(const ScanResult& scan) {
  // Gathers one line for every category that fails, so a single ScanError reports them all.
  std::vector<std::string> problems;
  for (const CategoryStatus& category : scan.categories) {
    if (!needsConversion(category)) continue;
    const Held* held = find(category.directory->info().identity);
    if (held != nullptr && held->lock->holdsLockFile()) continue;
    problems.push_back(cannotCreateFilesError(category, kLockFileName).what());
  }
  if (!problems.empty()) throw ScanError(problems);
}

}  // namespace grt
