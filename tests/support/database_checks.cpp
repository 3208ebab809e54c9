/*
 * Snapshots a directory into a name-keyed map of entries (bytes for files, target for links, kind
 * alone for directories and anything else) and reports in words how two snapshots differ. A test
 * takes one image before a run and one after, then diffs them. The two byte checks look at a
 * single converted category file: one compares it with a reference while skipping each record's
 * date code, the other requires those codes to rise.
 */
#include "support/database_checks.h"

#include <algorithm>
#include <fstream>

#include "cards/card_records.h"

namespace grt::test {

namespace {

// Each record's date code is the eight bytes at offsets 2 to 9 of its kNewRecordLength bytes.
constexpr std::size_t kDateCodeOffset = 2;
constexpr std::size_t kDateCodeLength = 8;

std::string describe(const EntryImage& entry) {
  switch (entry.kind) {
    case EntryImage::Kind::kFile:
      return "a file of " + std::to_string(entry.bytes.size()) + " bytes";
    case EntryImage::Kind::kLink:
      return "a link to '" + entry.linkTarget + "'";
    case EntryImage::Kind::kDirectory:
      return "a directory";
    case EntryImage::Kind::kOther:
      break;
  }
  // Reached for kOther, and for any kind value the switch does not name.
  return "something else";
}

}  // namespace

DirectoryImage imageOf(const std::filesystem::path& directory) {
  DirectoryImage image;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    EntryImage item;
    // symlink_status does not follow links, so a link is recorded as a link rather than as what it
    // points at.
    std::filesystem::file_status status = entry.symlink_status();
    if (std::filesystem::is_symlink(status)) {
      item.kind = EntryImage::Kind::kLink;
      item.linkTarget = std::filesystem::read_symlink(entry.path()).string();
    } else if (std::filesystem::is_regular_file(status)) {
      item.kind = EntryImage::Kind::kFile;
      item.bytes.resize(static_cast<std::size_t>(entry.file_size()));
      std::ifstream in(entry.path(), std::ios::binary);
      in.read(reinterpret_cast<char*>(item.bytes.data()),
              static_cast<std::streamsize>(item.bytes.size()));
    } else if (std::filesystem::is_directory(status)) {
      item.kind = EntryImage::Kind::kDirectory;
    }
    // Keys are file names in a std::map, so entries come out sorted and the text of differences
    // keeps a fixed order.
    image[entry.path().filename().string()] = std::move(item);
  }
  return image;
}

// The first pass reports names that are gone or changed, the second names only in `after`; equal
// images give an empty string.
std::string differences(const DirectoryImage& before, const DirectoryImage& after) {
  std::string text;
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

bool sameApartFromDateCodes(const Bytes& actual, const Bytes& reference) {
  // Record 0 is the header and is compared in full. With record length L, byte L+5 is record 1,
  // offset 5, and is skipped, while byte 5 is compared.
  if (actual.size() != reference.size() || actual.size() % kNewRecordLength != 0) return false;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    std::size_t record = i / kNewRecordLength;
    std::size_t offset = i % kNewRecordLength;
    bool dateCode =
        record > 0 && offset >= kDateCodeOffset && offset < kDateCodeOffset + kDateCodeLength;
    if (!dateCode && actual[i] != reference[i]) return false;
  }
  return true;
}

bool dateCodesRise(const Bytes& convertedFile) {
  std::vector<NewCardRecord> records = newRecords(convertedFile);
  // Starting at 2 compares records[1] with records[2] first and leaves records[0] out; with fewer
  // than three records it returns true, and equal neighbouring codes fail.
  for (std::size_t r = 2; r < records.size(); ++r) {
    if (!(records[r - 1].dateCode < records[r].dateCode)) return false;
  }
  return true;
}

}  // namespace grt::test
