#include "inspect/conversion_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>

#include "cards/card_records.h"
#include "cards/category_lookup.h"
#include "cards/category_scan.h"
#include "cards/date_code.h"
#include "platform/errors.h"
#include "text/message_text.h"

namespace grt {

namespace {

std::string cardsText(std::int64_t n) { return groupedCountOf(n, "card"); }

std::string carriedText(std::int32_t count) {
  if (count == 0) return "no cards to carry, and none added";
  if (count == 1) return "its 1 card carried";
  return "all " + cardsText(count) + " carried";
}

// Walks OLD's active cards in file order, as the conversion takes them.
class ActiveCards {
 public:
  ActiveCards(FileSystem& files, const std::string& name)
      : file_(files.openRecordFile(name, kOldRecordLength)) {}

  // The next active card and its record number. The scan has made sure that as many as the
  // header counts are there.
  OldCardRecord next() {
    OldRecordImage image{};
    do {
      file_->read(++record_, image);
    } while (decodeStatus(image) != kActiveStatus);
    return OldCardRecord::decode(image);
  }
  std::int32_t record() const { return record_; }
  void close() { file_->close(); }

 private:
  std::unique_ptr<RecordFile> file_;
  std::int32_t record_ = 1;
};

// The first difference between NEW's records and what the conversion of OLD (counting `count`
// cards) writes, or nullopt when there is none.
std::optional<std::string> firstDifference(FileSystem& files, const std::string& oldName,
                                           std::int32_t count, const std::string& newName) {
  auto converted = files.openRecordFile(newName, kNewRecordLength);
  std::int64_t size = converted->info().size;
  if (size < kNewRecordLength) {
    return "is shorter than one 602-byte record (" + std::to_string(size) + " bytes)";
  }
  if (size % kNewRecordLength != 0) {
    return "is not a whole number of 602-byte records (" + std::to_string(size) + " bytes)";
  }
  std::int64_t records = size / kNewRecordLength;
  NewRecordImage image{};
  converted->read(1, image);
  std::int16_t newCount = decodeStatus(image);
  if (newCount != count) {
    return "the header counts " + cardsText(newCount) + ", the old file's " + cardsText(count);
  }
  if (!HeaderRecord::isNewHeader(image)) {
    return "the header (record 1) is not blank with a zero date code, as the conversion writes it";
  }

  ActiveCards old(files, oldName);
  double previousCode = 0;
  for (std::int32_t card = 1; card <= count; ++card) {
    const std::int32_t r = card + 1;
    const std::string which = "card " + withThousandsSeparators(card) + " (new record " +
                              withThousandsSeparators(r) + ")";
    if (r > records) {
      return "card " + withThousandsSeparators(card) + " of " + withThousandsSeparators(count) +
             " is missing: the file ends after card " + withThousandsSeparators(card - 1);
    }
    OldCardRecord expected = old.next();
    converted->read(r, image);
    NewCardRecord found = NewCardRecord::decode(image);
    if (found.status != kActiveStatus) {
      return which + ": status is " + std::to_string(found.status) + ", not 1 (active)";
    }
    for (std::size_t f = 0; f < kCardFields.size(); ++f) {
      auto index = static_cast<int>(f);
      if (!std::ranges::equal(found.body.field(index), expected.body.field(index))) {
        return which + ": " + kCardFields[f].name + " differs from old record " +
               withThousandsSeparators(old.record());
      }
    }
    if (!readDateCode(found.dateCode)) return which + ": " + describeDateCode(found.dateCode);
    if (card > 1 && found.dateCode <= previousCode) {
      return which + ": date code " + describeDateCode(found.dateCode) +
             " does not come after the previous card's, " + describeDateCode(previousCode);
    }
    previousCode = found.dateCode;
  }
  old.close();
  converted->close();
  if (records > count + 1) {
    std::int64_t extra = records - count - 1;
    return "holds " + groupedCountOf(extra, "record") + " more than its " + cardsText(count) +
           ", from record " + withThousandsSeparators(count + 2) + " on";
  }
  return std::nullopt;
}

FileCheck checkFile(FileSystem& files, const std::string& oldName, const std::string& newName) {
  auto verdict = [&newName](bool carried, const std::string& text) {
    return FileCheck{carried, withoutControlBytes(newName + ": " + text)};
  };
  CategoryStatus old;
  try {
    old = examineCategoryFile(files, oldName);
  } catch (const DataError& error) {
    return verdict(false, std::string("the old file ") + error.what());
  } catch (const OsError& error) {
    return verdict(false, error.what());
  }
  if (old.layout == CategoryLayout::kConverted) {
    return verdict(false, "the old file '" + oldName + "' is already converted");
  }

  // The scan's own verdict on NEW comes last: a file may be refused for a reason that only its
  // records show, and then the first difference says more than the refusal.
  std::optional<std::string> refused;
  try {
    if (examineCategoryFile(files, newName).layout == CategoryLayout::kOld) {
      return verdict(false, "is still in the old layout (594-byte records)");
    }
  } catch (const DataError& error) {
    refused = error.problem();
  } catch (const OsError& error) {
    return verdict(false, error.what());
  }
  try {
    if (auto difference = firstDifference(files, oldName, old.activeCount, newName)) {
      return verdict(false, *difference);
    }
  } catch (const FileError& error) {
    return verdict(false, error.what());
  }
  if (refused) return verdict(false, *refused);
  return verdict(true, carriedText(old.activeCount));
}

// A category file that could not be found or read in either directory.
FileCheck notCompared(const FileError& error) {
  return {false, withoutControlBytes(error.fileName() + ": " + error.what())};
}

// Anything that cannot be listed as a directory is taken for a file; opening it tells the rest.
bool isDirectory(FileSystem& files, const std::string& path) {
  try {
    files.listDirectory(path);
    return true;
  } catch (const OsError&) {
    return false;
  }
}

std::vector<FileCheck> compareDirectories(FileSystem& files, const std::string& oldDirectory,
                                          const std::string& newDirectory) {
  std::vector<FileCheck> checks;
  bool compared = false;
  for (int k = 1; k <= kMaxCategories; ++k) {
    std::string oldName;
    try {
      oldName = findCategoryFile(files, oldDirectory, k);
    } catch (const OsError& error) {
      if (error.errorNumber() == ENOENT) continue;  // no such category
      checks.push_back(notCompared(error));
      continue;
    } catch (const DataError& error) {
      checks.push_back(notCompared(error));
      continue;
    }
    try {
      if (examineCategoryFile(files, oldName).layout == CategoryLayout::kConverted) {
        checks.push_back(
            {true, withoutControlBytes(oldName + ": already converted, not compared")});
        continue;
      }
    } catch (const std::runtime_error&) {
      // checkFile reports it.
    }
    compared = true;
    try {
      checks.push_back(checkFile(files, oldName, findCategoryFile(files, newDirectory, k)));
    } catch (const FileError& error) {
      checks.push_back(notCompared(error));
    }
  }
  if (!compared && std::none_of(checks.begin(), checks.end(),
                                [](const FileCheck& check) { return !check.carried; })) {
    throw CompareUsageError(
        withoutControlBytes("'" + oldDirectory +
                            "' holds no category file in the old layout (cat1.dat to cat30.dat): "
                            "are OLD and NEW the right way round?"));
  }
  return checks;
}

}  // namespace

std::vector<FileCheck> compareConversion(FileSystem& files, const std::string& oldPath,
                                         const std::string& newPath) {
  bool oldIsDirectory = isDirectory(files, oldPath);
  bool newIsDirectory = isDirectory(files, newPath);
  if (oldIsDirectory != newIsDirectory) {
    const std::string& directory = oldIsDirectory ? oldPath : newPath;
    const std::string& other = oldIsDirectory ? newPath : oldPath;
    throw CompareUsageError(
        withoutControlBytes("OLD and NEW must be two category files or two directories: '" +
                            directory + "' is a directory and '" + other + "' is not"));
  }
  if (oldIsDirectory) return compareDirectories(files, oldPath, newPath);
  return {checkFile(files, oldPath, newPath)};
}

}  // namespace grt
