/*
 * Takes snapshots of a directory as a sorted map from entry name to kind, bytes, link target and
 * permission bits, and judges a later snapshot against the one taken before a run and the one an
 * uninterrupted run leaves. readDirectoryState makes each snapshot and differences lists the
 * changes name by name. checkStoppedRun and checkFinishedRun pass each present name to checkEntry.
 * An entry passes if it equals its old state exactly, or if it matches its converted state exactly
 * or in kind and permissions with bytes equal under sameConversion. That comparison ignores the
 * date-code bytes of every record after the first but requires those codes to rise.
 */
#include "support/card_invariant.h"

#include <cstdio>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "support/temp_dir.h"

namespace grt::test {

namespace {

// Each record's date code sits in bytes 2 to 9 of the record; in the 602-byte layout the second
// record's code is bytes 604 to 611 of the file.
constexpr std::size_t kDateCodeOffset = 2;
constexpr std::size_t kDateCodeLength = 8;

std::string describe(const EntryState& entry) {
  switch (entry.kind) {
    case EntryState::Kind::kFile: {
      char mode[8];
      // The permission bits print as four octal digits, for example 0644; snprintf truncates
      // anything longer than the buffer.
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.permissions));
      return "a file of " + std::to_string(entry.bytes.size()) + " bytes, mode " + mode;
    }
    case EntryState::Kind::kLink:
      return "a link to '" + entry.linkTarget + "'";
    case EntryState::Kind::kDirectory:
      return "a directory";
    case EntryState::Kind::kOther:
      break;
  }
  return "something else";
}

bool sameApartFromDateCodes(const Bytes& actual, const Bytes& reference) {
  // Differing sizes, or a size that is not a whole number of records, never count as the same; two
  // empty files do.
  if (actual.size() != reference.size() || actual.size() % kNewRecordLength != 0) return false;
  for (std::size_t at = 0; at < actual.size(); ++at) {
    std::size_t record = at / kNewRecordLength;
    std::size_t offset = at % kNewRecordLength;
    // The first record is compared in full, and dateCodesRise leaves it out too.
    bool dateCode =
        record > 0 && offset >= kDateCodeOffset && offset < kDateCodeOffset + kDateCodeLength;
    if (!dateCode && actual[at] != reference[at]) return false;
  }
  return true;
}

// Checks one name against what it held before and what the conversion makes of it. Files that
// are no category file (door.cfg) the conversion leaves as they are, so they must match exactly.
std::string checkEntry(const std::string& name, const EntryState* before,
                       const EntryState* converted, const EntryState& now) {
  // An entry untouched since before the run passes, permissions included.
  if (before != nullptr && now == *before) return "";
  // The loose match still requires the same kind and permission bits; only the bytes go through
  // sameConversion.
  if (converted != nullptr &&
      (now == *converted ||
       (now.kind == converted->kind && now.permissions == converted->permissions &&
        sameConversion(now.bytes, converted->bytes)))) {
    return "";
  }
  return name + " (" + describe(now) + ") is neither its old file nor its conversion\n";
}

}  // namespace

DirectoryState readDirectoryState(const std::filesystem::path& directory) {
  DirectoryState state;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    EntryState item;
    // symlink_status describes a link itself, so a link is recorded by its target and never
    // followed.
    std::filesystem::file_status status = entry.symlink_status();
    // Keeps the permission bits together with the set-user, set-group and sticky bits, and drops
    // the rest of the status.
    item.permissions = static_cast<std::uint32_t>(status.permissions()) & 07777;
    if (std::filesystem::is_symlink(status)) {
      item.kind = EntryState::Kind::kLink;
      item.linkTarget = std::filesystem::read_symlink(entry.path()).string();
    } else if (std::filesystem::is_regular_file(status)) {
      item.kind = EntryState::Kind::kFile;
      // A run on Windows holds its lock file open and shares it with readers only, which the
      // C library's open does not ask for: it is read where it can be.
      try {
        item.bytes = fileBytes(entry.path());
      } catch (const std::runtime_error&) {
        // Only the lock file may be unreadable, and it is then kept as a file with no bytes; any
        // other failure propagates.
        if (entry.path().filename() != kLockFileName) throw;
      }
    } else if (std::filesystem::is_directory(status)) {
      item.kind = EntryState::Kind::kDirectory;
    }
    // Keyed by file name alone, so the map, and every report built from it, is ordered by name.
    state[entry.path().filename().string()] = std::move(item);
  }
  return state;
}

std::string differences(const DirectoryState& before, const DirectoryState& after) {
  std::string text;
  // Names from before that vanished or changed come first, then names found only in after, each
  // group in name order.
  for (const auto& [name, entry] : before) {
    auto found = after.find(name);
    if (found == after.end()) {
      text += name + ": gone (was " + describe(entry) + ")\n";
    } else if (!(found->second == entry)) {
      text += name + ": changed from " + describe(entry) + " to " + describe(found->second) + "\n";
    }
  }
  for (const auto& [name, entry] : after) {
    if (!before.contains(name)) text += name + ": new, " + describe(entry) + "\n";
  }
  return text;
}

bool dateCodesRise(const Bytes& convertedFile) {
  std::vector<NewCardRecord> records = newRecords(convertedFile);
  // Starts at the pair of records 1 and 2, so record 0 is never checked and a file of fewer than
  // three records always passes; equal codes fail.
  for (std::size_t r = 2; r < records.size(); ++r) {
    if (!(records[r - 1].dateCode < records[r].dateCode)) return false;
  }
  return true;
}

bool sameConversion(const Bytes& converted, const Bytes& reference) {
  return sameApartFromDateCodes(converted, reference) && dateCodesRise(converted);
}

std::string checkStoppedRun(const DirectoryState& before, const DirectoryState& converted,
                            const DirectoryState& now) {
  std::string problems;
  for (const auto& [name, state] : before) {
    if (!now.contains(name)) problems += name + " is missing\n";
  }
  for (const auto& [name, state] : now) {
    auto old = before.find(name);
    auto done = converted.find(name);
    // A name in neither snapshot is tolerated only as the temporary or lock file that a stopped
    // run may leave.
    if (old == before.end() && done == converted.end()) {
      if (name != kTempFileName && name != kLockFileName) problems += name + " should not exist\n";
      continue;
    }
    problems += checkEntry(name, old == before.end() ? nullptr : &old->second,
                           done == converted.end() ? nullptr : &done->second, state);
  }
  return problems;
}

std::string checkFinishedRun(const DirectoryState& converted, const DirectoryState& now) {
  std::string problems;
  for (const auto& [name, state] : converted) {
    if (!now.contains(name)) problems += name + " is missing\n";
  }
  for (const auto& [name, state] : now) {
    auto done = converted.find(name);
    if (done == converted.end()) {
      problems += name + " should not exist\n";
      continue;
    }
    // With no old state given, only the converted state is accepted, and any name outside it, even
    // the temporary or lock file, is reported.
    problems += checkEntry(name, nullptr, &done->second, state);
  }
  return problems;
}

}  // namespace grt::test
