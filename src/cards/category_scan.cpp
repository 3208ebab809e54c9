#include "cards/category_scan.h"

#include <optional>

#include "cards/card_downgrade.h"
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
  check.problem = wholeRecordsProblem(size, kOldRecordLength);
  if (check.problem) return check;
  OldRecordImage image{};
  file.read(1, image);
  const std::int16_t count = decodeStatus(image);
  check.activeCount = count;
  check.problem = headerCountProblem(count);
  if (check.problem) return check;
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

bool needsConversion(const CategoryStatus& category) {
  return category.layout == (category.direction == Direction::kUpgrade
                                 ? CategoryLayout::kOld
                                 : CategoryLayout::kConverted);
}

CategoryStatus examineCategoryFile(FileSystem& files, const std::string& fileName,
                                   Direction direction) {
  auto file = files.openRecordFile(fileName, kOldRecordLength);
  FileInfo info = file->info();
  OldLayoutCheck old = checkOldLayout(*file, info.size);
  file->close();
  std::optional<std::int32_t> converted;
  std::optional<std::string> newProblem;
  if (direction == Direction::kUpgrade) {
    converted = convertedCount(files, fileName, info.size);
  } else {
    auto newFile = files.openRecordFile(fileName, kNewRecordLength);
    NewLayoutCheck check = checkNewLayout(*newFile, info.size);
    newFile->close();
    if (check.problem) {
      newProblem = check.problem;
    } else {
      converted = check.activeCount;
    }
  }

  if (converted && !old.problem) {
    // Possible only for a few lengths: both readings are whole, so neither can be trusted.
    throw DataError(fileName, "reads as both an old and a converted card file; it is left alone");
  }
  CategoryStatus status;
  status.fileName = fileName;
  status.path = fileName;
  status.direction = direction;
  status.info = info;
  if (converted) {
    status.layout = CategoryLayout::kConverted;
    status.activeCount = *converted;
    return status;
  }
  // A file in neither layout is described as a file of the layout the run converts from.
  if (old.problem) throw DataError(fileName, newProblem ? *newProblem : *old.problem);
  status.layout = CategoryLayout::kOld;
  status.activeCount = old.activeCount;
  return status;
}

CategoryStatus examineCategory(FileSystem& files, int k, Direction direction) {
  // catK.dat, or the one file whose name differs from it only in case (CAT1.DAT from a DOS
  // disk), named as it is on disk.
  const std::string fileName = findCategoryFile(files, "", k);
  // A category file linked in from a shared directory stays a link: the file it leads to is
  // converted where it lies, so every node that links to it sees the conversion.
  std::string path = fileName;
  if (files.exists(fileName) && files.examine(fileName).kind == FileInfo::Kind::kLink) {
    path = files.resolveLink(fileName);
  }
  CategoryStatus status = examineCategoryFile(files, path, direction);
  status.number = k;
  status.fileName = fileName;
  status.directory = directoryOf(path);
  if (!needsConversion(status)) return status;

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
                                  "group; run " +
                                  programName(direction) + " as " +
                                  (user == "root" ? user : user + " or as root"));
  }
  return status;
}

ScanResult scanCategories(FileSystem& files, int n, Direction direction) {
  ScanResult result;
  std::vector<std::string> problems;
  for (int k = 1; k <= n; ++k) {
    try {
      CategoryStatus status = examineCategory(files, k, direction);
      if (needsConversion(status)) {
        result.totalActive += status.activeCount;
        ++result.categoriesToConvert;
      }
      result.categories.push_back(status);
    } catch (const FileError& error) {
      problems.push_back(error.what());
    }
  }
  if (!problems.empty()) throw ScanError(problems);
  return result;
}

}  // namespace grt
