#include "cards/category_scan.h"

#include <optional>

#include "cards/card_records.h"
#include "cards/category_lookup.h"
#include "cards/category_replacement.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "text/message_text.h"

namespace grt {

namespace {

std::string quotedDirectory(const std::string& directory) {
  return directory == "." ? "the current directory" : "'" + directory + "'";
}

// A converted file is exactly what the conversion writes: a blank header with a zero date code
// counting the cards behind it, and only active cards. Anything else is not taken for one.
std::optional<std::int32_t> convertedCount(FileSystem& files, const std::string& fileName,
                                           std::int64_t size) {
  if (size < kNewRecordLength || size % kNewRecordLength != 0) return std::nullopt;
  std::int64_t records = size / kNewRecordLength;
  auto file = files.openRecordFile(fileName, kNewRecordLength);
  NewRecordImage image{};
  file->read(1, image);
  std::int16_t count = decodeStatus(image);
  bool converted = count >= 0 && records == count + 1 && HeaderRecord::isNewHeader(image);
  for (std::int32_t r = 2; converted && r <= records; ++r) {
    file->read(r, image);
    converted = decodeStatus(image) == kActiveStatus;
  }
  file->close();
  if (!converted) return std::nullopt;
  return count;
}

struct OldLayoutCheck {
  std::int32_t activeCount = 0;
  std::optional<std::string> problem;
};

// An old file must be whole records, count no fewer than zero cards, and hold behind its header
// at least as many active cards as it counts: otherwise the conversion would invent or lose cards.
OldLayoutCheck checkOldLayout(RecordFile& file, std::int64_t size) {
  OldLayoutCheck check;
  if (size < kOldRecordLength) {
    check.problem = "is shorter than one " + std::to_string(kOldRecordLength) + "-byte record (" +
                    countOf(size, "byte") + ")";
    return check;
  }
  if (size % kOldRecordLength != 0) {
    check.problem = "is not a whole number of " + std::to_string(kOldRecordLength) +
                    "-byte records (" + countOf(size, "byte") + ")";
    return check;
  }
  OldRecordImage image{};
  file.read(1, image);
  check.activeCount = decodeStatus(image);
  if (check.activeCount < 0) {
    check.problem = "has a negative card count (" + std::to_string(check.activeCount) + ")";
    return check;
  }
  std::int64_t records = size / kOldRecordLength;
  std::int32_t found = 0;
  for (std::int64_t r = 2; found < check.activeCount && r <= records; ++r) {
    file.read(static_cast<std::int32_t>(r), image);
    if (decodeStatus(image) == kActiveStatus) ++found;
  }
  if (found < check.activeCount) {
    check.problem = "counts " + countOf(check.activeCount, "active card") + " but holds only " +
                    std::to_string(found);
  }
  return check;
}

}  // namespace

ScanError::ScanError(const std::vector<std::string>& problems)
    : std::runtime_error(joined(problems, "\n")) {}

CategoryStatus examineCategoryFile(FileSystem& files, const std::string& fileName) {
  auto file = files.openRecordFile(fileName, kOldRecordLength);
  FileInfo info = file->info();
  std::optional<std::int32_t> converted = convertedCount(files, fileName, info.size);
  OldLayoutCheck old = checkOldLayout(*file, info.size);
  file->close();

  if (converted && !old.problem) {
    // Possible only for a few lengths: both readings are whole, so neither can be trusted.
    throw DataError(fileName, "reads as both an old and a converted card file; it is left alone");
  }
  CategoryStatus status;
  status.fileName = fileName;
  status.path = fileName;
  status.info = info;
  if (converted) {
    status.layout = CategoryLayout::kConverted;
    status.activeCount = *converted;
    return status;
  }
  if (old.problem) throw DataError(fileName, *old.problem);
  status.layout = CategoryLayout::kOld;
  status.activeCount = old.activeCount;
  return status;
}

CategoryStatus examineCategory(FileSystem& files, int k) {
  // catK.dat, or the one file whose name differs from it only in case (CAT1.DAT from a DOS
  // disk), named as it is on disk.
  const std::string fileName = findCategoryFile(files, "", k);
  // A category file linked in from a shared directory stays a link: the file it leads to is
  // converted where it lies, so every node that links to it sees the conversion.
  std::string path = fileName;
  if (files.exists(fileName) && files.examine(fileName).kind == FileInfo::Kind::kLink) {
    path = files.resolveLink(fileName);
  }
  CategoryStatus status = examineCategoryFile(files, path);
  status.number = k;
  status.fileName = fileName;
  status.directory = directoryOf(path);
  if (status.layout == CategoryLayout::kConverted) return status;

  if (!files.canCreateFilesIn(status.directory)) {
    throw DataError(fileName, "cannot be converted: this user cannot create files in " +
                                  quotedDirectory(status.directory) + " (for '" + kTempFileName +
                                  "')");
  }
  if (std::optional<std::string> problem = files.replacementProblem(path)) {
    throw DataError(fileName, *problem);
  }
  if (!files.canGiveOwner(status.info.owner)) {
    const std::string owner = files.ownerName(status.info.owner);
    const std::string user = owner.substr(0, owner.find(':'));
    throw DataError(fileName, "belongs to " + owner +
                                  ", and this user cannot give the converted file that owner and "
                                  "group; run grtbook-upgrade as " +
                                  (user == "root" ? user : user + " or as root"));
  }
  return status;
}

ScanResult scanCategories(FileSystem& files, int n) {
  ScanResult result;
  std::vector<std::string> problems;
  for (int k = 1; k <= n; ++k) {
    try {
      CategoryStatus status = examineCategory(files, k);
      if (status.layout == CategoryLayout::kOld) result.totalActive += status.activeCount;
      result.categories.push_back(status);
    } catch (const FileError& error) {
      problems.push_back(error.what());
    }
  }
  if (!problems.empty()) throw ScanError(problems);
  return result;
}

}  // namespace grt
