#include "inspect/conversion_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "cards/card_records.h"
#include "cards/category_lookup.h"
#include "cards/category_scan.h"
#include "cards/date_code.h"
#include "inspect/uncounted_cards.h"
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

// The line for NEW: its name, then what was found.
FileCheck verdictOn(const std::string& newName, bool carried, const std::string& text) {
  return FileCheck{carried, withoutControlBytes(newName + ": " + text)};
}

// What is wrong with the size of a converted file, if anything.
std::optional<std::string> notWholeRecords(std::int64_t size) {
  if (size < kNewRecordLength) {
    return "is shorter than one 602-byte record (" + std::to_string(size) + " bytes)";
  }
  if (size % kNewRecordLength != 0) {
    return "is not a whole number of 602-byte records (" + std::to_string(size) + " bytes)";
  }
  return std::nullopt;
}

std::string cardMissing(std::int32_t card, std::int32_t count) {
  return "card " + withThousandsSeparators(card) + " of " + withThousandsSeparators(count) +
         " is missing: the file ends after card " + withThousandsSeparators(card - 1);
}

std::string recordsBeyond(std::int64_t records, std::int32_t count) {
  return "holds " + groupedCountOf(records - count - 1, "record") + " more than its " +
         cardsText(count) + ", from record " + withThousandsSeparators(count + 2) + " on";
}

std::string cardWhich(std::int32_t card) {
  return "card " + withThousandsSeparators(card) + " (new record " +
         withThousandsSeparators(card + 1) + ")";
}

// The first difference between NEW's records and what the conversion of OLD (counting `count`
// cards) writes, or nullopt when there is none.
std::optional<std::string> firstDifference(FileSystem& files, const std::string& oldName,
                                           std::int32_t count, const std::string& newName) {
  auto converted = files.openRecordFile(newName, kNewRecordLength);
  std::int64_t size = converted->info().size;
  if (auto problem = notWholeRecords(size)) return problem;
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
    const std::string which = cardWhich(card);
    if (r > records) return cardMissing(card, count);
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
  if (records > count + 1) return recordsBeyond(records, count);
  return std::nullopt;
}

// Where a converted card differs from its namesake, both whole 602-byte records.
std::string recordDifference(const NewRecordImage& expected, const NewRecordImage& found) {
  NewCardRecord was = NewCardRecord::decode(expected);
  NewCardRecord is = NewCardRecord::decode(found);
  if (is.status != was.status) {
    return "status is " + std::to_string(is.status) + ", not " + std::to_string(was.status);
  }
  if (std::memcmp(found.data() + 2, expected.data() + 2, sizeof(double)) != 0) {
    return "date code " + describeDateCode(is.dateCode) + ", not " + describeDateCode(was.dateCode);
  }
  for (std::size_t f = 0; f < kCardFields.size(); ++f) {
    auto index = static_cast<int>(f);
    if (!std::ranges::equal(is.body.field(index), was.body.field(index))) {
      return std::string(kCardFields[f].name) + " differs";
    }
  }
  return "differs";
}

// The first difference between NEW and OLD when OLD was already converted before it was backed
// up: NEW must then hold exactly OLD's bytes, header, cards and date codes alike.
std::optional<std::string> firstDifferenceFromCopy(FileSystem& files, const std::string& oldName,
                                                   std::int32_t count, const std::string& newName) {
  auto copy = files.openRecordFile(newName, kNewRecordLength);
  const std::int64_t size = copy->info().size;
  if (auto problem = notWholeRecords(size)) return problem;
  const std::int64_t records = size / kNewRecordLength;
  auto original = files.openRecordFile(oldName, kNewRecordLength);
  const std::string from = " from that of '" + oldName + "'";
  NewRecordImage expected{};
  NewRecordImage found{};
  for (std::int32_t r = 1; r <= count + 1; ++r) {
    if (r > records) return cardMissing(r - 1, count);
    original->read(r, expected);
    copy->read(r, found);
    if (found == expected) continue;
    if (r == 1) return "the header (record 1) differs" + from;
    return cardWhich(r - 1) + ": " + recordDifference(expected, found) + from;
  }
  original->close();
  copy->close();
  if (records > count + 1) return recordsBeyond(records, count);
  return std::nullopt;
}

// NEW against an OLD that was already converted: the same file, byte for byte.
FileCheck checkCopy(FileSystem& files, const std::string& oldName, std::int32_t count,
                    const std::string& newName) {
  auto verdict = [&newName](bool carried, const std::string& text) {
    return verdictOn(newName, carried, text);
  };
  try {
    if (examineCategoryFile(files, newName).layout == CategoryLayout::kOld) {
      return verdict(false, "is in the old layout, but '" + oldName +
                                "' is already converted: are OLD and NEW the right way round?");
    }
  } catch (const DataError&) {
    // The first difference from OLD says more.
  } catch (const OsError& error) {
    return verdict(false, error.what());
  }
  try {
    if (auto difference = firstDifferenceFromCopy(files, oldName, count, newName)) {
      return verdict(false, *difference);
    }
  } catch (const FileError& error) {
    return verdict(false, error.what());
  }
  const std::string cards = count == 0   ? "no cards"
                            : count == 1 ? "its 1 card"
                                         : "all " + cardsText(count);
  return verdict(true, "the same as '" + oldName +
                           "', which was already converted: the header and " + cards +
                           " byte for byte, date codes included");
}

// NEW against OLD in the old layout: exactly its conversion.
FileCheck checkConversion(FileSystem& files, const std::string& oldName, std::int32_t count,
                          const std::string& newName) {
  auto verdict = [&newName](bool carried, const std::string& text) {
    return verdictOn(newName, carried, text);
  };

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
    if (auto difference = firstDifference(files, oldName, count, newName)) {
      return verdict(false, *difference);
    }
  } catch (const FileError& error) {
    return verdict(false, error.what());
  }
  if (refused) return verdict(false, *refused);
  return verdict(true, carriedText(count));
}

FileCheck checkFile(FileSystem& files, const std::string& oldName, const std::string& newName) {
  auto verdict = [&newName](bool carried, const std::string& text) {
    return verdictOn(newName, carried, text);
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
    return checkCopy(files, oldName, old.activeCount, newName);
  }
  FileCheck check = checkConversion(files, oldName, old.activeCount, newName);
  // Whatever the verdict, cards that the door never showed and the conversion left behind are
  // worth knowing about before the backup goes.
  try {
    if (std::int32_t uncounted = uncountedActiveCards(files, oldName, old.activeCount)) {
      check.line += "; " + uncountedCardsText(uncounted, old.activeCount);
    }
  } catch (const FileError&) {
    // The verdict has said what could not be read.
  }
  return check;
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

bool holdsOldLayout(FileSystem& files, const std::string& name) {
  try {
    return examineCategoryFile(files, name).layout == CategoryLayout::kOld;
  } catch (const std::runtime_error&) {
    return false;
  }
}

std::vector<FileCheck> compareDirectories(FileSystem& files, const std::string& oldDirectory,
                                          const std::string& newDirectory) {
  std::vector<FileCheck> checks;
  bool compared = false;     // OLD holds a file that is not converted
  bool newHoldsOld = false;  // NEW holds an old file where OLD's is converted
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
    // A file already converted when the backup was made is compared too, byte for byte.
    bool oldIsConverted = false;
    try {
      oldIsConverted = examineCategoryFile(files, oldName).layout == CategoryLayout::kConverted;
    } catch (const std::runtime_error&) {
      // checkFile reports it.
    }
    compared = compared || !oldIsConverted;
    try {
      const std::string newName = findCategoryFile(files, newDirectory, k);
      if (oldIsConverted) newHoldsOld = newHoldsOld || holdsOldLayout(files, newName);
      checks.push_back(checkFile(files, oldName, newName));
    } catch (const FileError& error) {
      checks.push_back(notCompared(error));
    }
  }
  // With no old file in OLD there is no conversion to prove: that is a mistake in the arguments
  // when NEW holds exactly OLD's files, or old files (the two the wrong way round).
  const bool allCarried = std::none_of(checks.begin(), checks.end(),
                                       [](const FileCheck& check) { return !check.carried; });
  if (!compared && (allCarried || newHoldsOld)) {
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
