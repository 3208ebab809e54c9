#include "inspect/conversion_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "cards/card_layouts.h"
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

// `way` is "" for the upgrade and " back" for the downgrade.
std::string carriedText(std::int32_t count, const std::string& way = "") {
  if (count == 0) return "no cards to carry" + way + ", and none added";
  if (count == 1) return "its 1 card carried" + way;
  return "all " + cardsText(count) + " carried" + way;
}

// Walks a file's active cards in file order, as a conversion takes them: OLD's for the upgrade,
// the converted file's for the downgrade.
class ActiveCards {
 public:
  ActiveCards(FileSystem& files, const std::string& name, int recordLength = kOldRecordLength)
      : file_(files.openRecordFile(name, recordLength)), image_(recordLength) {}

  // The body of the next active card. The scan has made sure that as many as the conversion
  // carries are there.
  CardBody next() {
    do {
      file_->read(++record_, image_);
    } while (decodeStatus(image_) != kActiveStatus);
    if (image_.size() == kOldRecordLength) {
      return OldCardRecord::decode(std::span<const std::uint8_t, kOldRecordLength>(image_)).body;
    }
    return NewCardRecord::decode(std::span<const std::uint8_t, kNewRecordLength>(image_)).body;
  }
  std::int32_t record() const { return record_; }
  void close() { file_->close(); }

 private:
  std::unique_ptr<RecordFile> file_;
  std::vector<std::uint8_t> image_;
  std::int32_t record_ = 1;
};

// The field in which `found` differs from `expected`, or nullopt.
std::optional<std::string> differingField(const CardBody& found, const CardBody& expected) {
  for (std::size_t f = 0; f < kCardFields.size(); ++f) {
    auto index = static_cast<int>(f);
    if (!std::ranges::equal(found.field(index), expected.field(index))) {
      return kCardFields[f].name;
    }
  }
  return std::nullopt;
}

// The line for NEW: its name, then what was found.
FileCheck verdictOn(const std::string& newName, bool carried, const std::string& text) {
  return FileCheck{carried, withoutControlBytes(newName + ": " + text)};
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
  if (auto problem = wholeRecordsProblem(size, kNewRecordLength)) return problem;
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
    const CardBody expected = old.next();
    converted->read(r, image);
    NewCardRecord found = NewCardRecord::decode(image);
    if (found.status != kActiveStatus) {
      return which + ": status is " + std::to_string(found.status) + ", not 1 (active)";
    }
    if (auto field = differingField(found.body, expected)) {
      return which + ": " + *field + " differs from old record " +
             withThousandsSeparators(old.record());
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

int recordLengthOf(CategoryLayout layout) {
  return layout == CategoryLayout::kOld ? kOldRecordLength : kNewRecordLength;
}

// Where a record differs from its namesake, both whole records of the same layout.
std::string recordDifference(std::span<const std::uint8_t> expected,
                             std::span<const std::uint8_t> found) {
  const bool converted = expected.size() == kNewRecordLength;
  auto recordOf = [converted](std::span<const std::uint8_t> image) {
    if (converted) {
      return NewCardRecord::decode(std::span<const std::uint8_t, kNewRecordLength>(image));
    }
    const OldCardRecord old =
        OldCardRecord::decode(std::span<const std::uint8_t, kOldRecordLength>(image));
    return NewCardRecord{old.status, 0, old.body};
  };
  const NewCardRecord was = recordOf(expected);
  const NewCardRecord is = recordOf(found);
  if (is.status != was.status) {
    return "status is " + std::to_string(is.status) + ", not " + std::to_string(was.status);
  }
  if (converted && std::memcmp(found.data() + 2, expected.data() + 2, sizeof(double)) != 0) {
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

// The first difference between COPY and ORIGINAL, a file in `layout` counting `count` cards that
// the conversion left as it was: COPY must hold exactly its bytes, every record, date codes and
// records made inactive included. Records are named as cards where ORIGINAL holds nothing else.
std::optional<std::string> firstDifferenceFromCopy(FileSystem& files,
                                                   const std::string& originalName,
                                                   CategoryLayout layout, std::int32_t count,
                                                   const std::string& copyName) {
  const int length = recordLengthOf(layout);
  auto copy = files.openRecordFile(copyName, length);
  const std::int64_t size = copy->info().size;
  if (auto problem = wholeRecordsProblem(size, length)) return problem;
  const std::int64_t records = size / length;
  auto original = files.openRecordFile(originalName, length);
  const std::int64_t originalRecords = original->info().size / length;
  const bool onlyCards = originalRecords == count + 1;
  const std::string from = " from that of '" + originalName + "'";
  std::vector<std::uint8_t> expected(static_cast<std::size_t>(length));
  std::vector<std::uint8_t> found(static_cast<std::size_t>(length));
  for (std::int64_t r = 1; r <= originalRecords; ++r) {
    if (r > records) {
      if (onlyCards) return cardMissing(static_cast<std::int32_t>(r - 1), count);
      return "record " + withThousandsSeparators(r) + " of " +
             withThousandsSeparators(originalRecords) + " is missing: the file ends after record " +
             withThousandsSeparators(r - 1);
    }
    original->read(static_cast<std::int32_t>(r), expected);
    copy->read(static_cast<std::int32_t>(r), found);
    if (found == expected) continue;
    if (r == 1) return "the header (record 1) differs" + from;
    const std::string which = !onlyCards ? "record " + withThousandsSeparators(r)
                              : layout == CategoryLayout::kConverted
                                  ? cardWhich(static_cast<std::int32_t>(r - 1))
                                  : "card " + withThousandsSeparators(r - 1) + " (old record " +
                                        withThousandsSeparators(r) + ")";
    return which + ": " + recordDifference(expected, found) + from;
  }
  original->close();
  copy->close();
  if (records > originalRecords) {
    if (onlyCards) return recordsBeyond(records, count);
    return "holds " + groupedCountOf(records - originalRecords, "record") + " more than '" +
           originalName + "', from record " + withThousandsSeparators(originalRecords + 1) + " on";
  }
  return std::nullopt;
}

// "its 1 card", "all 3 cards".
std::string theCards(std::int32_t count) {
  return count == 0 ? "no cards" : count == 1 ? "its 1 card" : "all " + cardsText(count);
}

// NEW against an OLD that was already in the layout the conversion writes: the same file, byte
// for byte.
FileCheck checkCopy(FileSystem& files, const std::string& oldName, const CardFileReading& old,
                    const std::string& newName) {
  auto verdict = [&newName](bool carried, const std::string& text) {
    return verdictOn(newName, carried, text);
  };
  const bool converted = old.layout == CategoryLayout::kConverted;
  try {
    if (readCardFile(files, newName, Direction::kUpgrade, ReadExtent::kUntilDecided).layout !=
        old.layout) {
      return verdict(false, std::string("is in the ") + (converted ? "old" : "new") +
                                " layout, but '" + oldName + "' is already " +
                                (converted ? "converted" : "in the old layout") +
                                ": are OLD and NEW the right way round?");
    }
  } catch (const DataError&) {
    // The first difference from OLD says more.
  } catch (const OsError& error) {
    return verdict(false, error.what());
  }
  try {
    if (auto difference =
            firstDifferenceFromCopy(files, oldName, old.layout, old.reading.count, newName)) {
      return verdict(false, *difference);
    }
  } catch (const FileError& error) {
    return verdict(false, error.what());
  }
  if (!converted) {
    return verdict(true, "the same as '" + oldName +
                             "', which was already in the old layout: the header and " +
                             theCards(old.reading.count) + " byte for byte");
  }
  return verdict(true, "the same as '" + oldName +
                           "', which was already converted: the header and " +
                           theCards(old.reading.count) + " byte for byte, date codes included");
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
    if (readCategoryFile(files, newName).layout == CategoryLayout::kOld) {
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

// Cards that the door never showed and the conversion left behind are worth knowing about
// before the backup goes, whatever the verdict.
void noteUncounted(FileCheck& check, const CardFileReading& reading) {
  if (reading.reading.uncountedCards > 0) {
    check.line += "; " + uncountedCardsText(reading.reading.uncountedCards, reading.reading.count);
  }
}

FileCheck checkFile(FileSystem& files, const std::string& oldName, const std::string& newName) {
  auto verdict = [&newName](bool carried, const std::string& text) {
    return verdictOn(newName, carried, text);
  };
  CardFileReading old;
  try {
    old = readCardFile(files, oldName, Direction::kUpgrade, ReadExtent::kWhole);
  } catch (const DataError& error) {
    return verdict(false, std::string("the old file ") + error.what());
  } catch (const OsError& error) {
    return verdict(false, error.what());
  }
  if (old.layout == CategoryLayout::kConverted) return checkCopy(files, oldName, old, newName);
  FileCheck check = checkConversion(files, oldName, old.reading.count, newName);
  noteUncounted(check, old);
  return check;
}

// The first difference between OLD's records and what the downgrade of NEW (carrying `count`
// cards) writes, or nullopt when there is none.
std::optional<std::string> firstDifferenceBack(FileSystem& files, const std::string& newName,
                                               std::int32_t count, const std::string& oldName) {
  auto back = files.openRecordFile(oldName, kOldRecordLength);
  const std::int64_t size = back->info().size;
  if (auto problem = wholeRecordsProblem(size, kOldRecordLength)) return *problem;
  const std::int64_t records = size / kOldRecordLength;
  OldRecordImage image{};
  back->read(1, image);
  const std::int16_t oldCount = decodeStatus(image);
  if (oldCount != count) {
    return "the header counts " + cardsText(oldCount) + ", the converted file holds " +
           cardsText(count);
  }
  if (image != HeaderRecord{oldCount}.encodeOld()) {
    return "the header (record 1) is not blank, as the downgrade writes it";
  }

  ActiveCards converted(files, newName, kNewRecordLength);
  for (std::int32_t card = 1; card <= count; ++card) {
    const std::int32_t r = card + 1;
    if (r > records) return cardMissing(card, count);
    const CardBody expected = converted.next();
    back->read(r, image);
    const OldCardRecord found = OldCardRecord::decode(image);
    const std::string which = "card " + withThousandsSeparators(card) + " (old record " +
                              withThousandsSeparators(r) + ")";
    if (found.status != kActiveStatus) {
      return which + ": status is " + std::to_string(found.status) + ", not 1 (active)";
    }
    if (auto field = differingField(found.body, expected)) {
      return which + ": " + *field + " differs from converted record " +
             withThousandsSeparators(converted.record());
    }
  }
  converted.close();
  back->close();
  if (records > count + 1) return recordsBeyond(records, count);
  return std::nullopt;
}

// The layout a file reads in, as the downgrade's scan sees it, or nullopt for a file it refuses
// or cannot read.
std::optional<CategoryLayout> layoutOf(FileSystem& files, const std::string& name) {
  try {
    return readCategoryFile(files, name, Direction::kDowngrade).layout;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

// True when `first` is a converted file and `second` is not: a downgrade to check, not an
// upgrade. A second file that reads in neither layout is taken for a downgrade gone wrong.
bool isDowngrade(FileSystem& files, const std::string& first, const std::string& second) {
  return layoutOf(files, first) == CategoryLayout::kConverted &&
         layoutOf(files, second) != CategoryLayout::kConverted;
}

// Checks that OLD, a file in the old layout, is exactly the downgrade of NEW, a converted file.
FileCheck checkDowngrade(FileSystem& files, const std::string& newName,
                         const std::string& oldName) {
  auto verdict = [&oldName](bool carried, const std::string& text) {
    return verdictOn(oldName, carried, text);
  };
  CardFileReading converted;
  FileCheck check;
  try {
    converted = readCardFile(files, newName, Direction::kDowngrade, ReadExtent::kWhole);
    const std::int32_t count = converted.reading.count;
    if (auto difference = firstDifferenceBack(files, newName, count, oldName)) {
      check = verdict(false, *difference);
    } else {
      check = verdict(true, carriedText(count, " back"));
    }
  } catch (const FileError& error) {
    return verdict(false, error.what());
  }
  noteUncounted(check, converted);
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
    return readCategoryFile(files, name).layout == CategoryLayout::kOld;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// The category file of number k in `directory`, or an empty name when there is none.
std::string categoryFileIn(FileSystem& files, const std::string& directory, int k) {
  try {
    return findCategoryFile(files, directory, k);
  } catch (const FileError&) {
    return "";
  }
}

// Category k's file in a directory, or nullopt when it has none there or, noted in checks, when
// it cannot be compared.
std::optional<std::string> categoryToCompare(FileSystem& files, const std::string& directory, int k,
                                             std::vector<FileCheck>& checks) {
  try {
    return findCategoryFile(files, directory, k);
  } catch (const OsError& error) {
    if (error.errorNumber() != ENOENT) checks.push_back(notCompared(error));
  } catch (const DataError& error) {
    checks.push_back(notCompared(error));
  }
  return std::nullopt;
}

// OLD converted and NEW in the old layout, file by file: a downgrade to check. A category file
// that OLD already holds in the old layout is one the downgrade skipped: NEW's must be the same
// file, byte for byte.
std::vector<FileCheck> compareDowngrade(FileSystem& files, const std::string& convertedDirectory,
                                        const std::string& oldDirectory) {
  std::vector<FileCheck> checks;
  for (int k = 1; k <= kMaxCategories; ++k) {
    const std::optional<std::string> found =
        categoryToCompare(files, convertedDirectory, k, checks);
    if (!found) continue;
    const std::string& convertedName = *found;
    try {
      const std::string backName = findCategoryFile(files, oldDirectory, k);
      std::optional<CardFileReading> skipped;
      try {
        skipped = readCardFile(files, convertedName, Direction::kDowngrade, ReadExtent::kWhole);
        if (skipped->layout != CategoryLayout::kOld) skipped.reset();
      } catch (const FileError&) {
        // checkDowngrade reports it.
      }
      checks.push_back(skipped ? checkCopy(files, convertedName, *skipped, backName)
                               : checkDowngrade(files, convertedName, backName));
    } catch (const FileError& error) {
      checks.push_back(notCompared(error));
    }
  }
  return checks;
}

// True when the two directories are a downgrade to check: some category converted in the first
// and not in the second, and none old in the first and converted in the second, which would make
// them an upgrade's backup and result.
bool holdDowngrade(FileSystem& files, const std::string& first, const std::string& second) {
  bool down = false;
  for (int k = 1; k <= kMaxCategories; ++k) {
    const std::string firstName = categoryFileIn(files, first, k);
    const std::string secondName = categoryFileIn(files, second, k);
    if (firstName.empty() || secondName.empty()) continue;
    if (layoutOf(files, firstName) == CategoryLayout::kOld &&
        layoutOf(files, secondName) == CategoryLayout::kConverted) {
      return false;
    }
    down = down || isDowngrade(files, firstName, secondName);
  }
  return down;
}

std::vector<FileCheck> compareDirectories(FileSystem& files, const std::string& oldDirectory,
                                          const std::string& newDirectory) {
  // The direction is the layouts': converted files first and old ones second are a downgrade.
  if (holdDowngrade(files, oldDirectory, newDirectory)) {
    return compareDowngrade(files, oldDirectory, newDirectory);
  }
  std::vector<FileCheck> checks;
  bool compared = false;     // OLD holds a file that is not converted
  bool newHoldsOld = false;  // NEW holds an old file where OLD's is converted
  for (int k = 1; k <= kMaxCategories; ++k) {
    const std::optional<std::string> found = categoryToCompare(files, oldDirectory, k, checks);
    if (!found) continue;
    const std::string& oldName = *found;
    // A file already converted when the backup was made is compared too, byte for byte.
    bool oldIsConverted = false;
    try {
      oldIsConverted = readCategoryFile(files, oldName).layout == CategoryLayout::kConverted;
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
  if (isDowngrade(files, oldPath, newPath)) return {checkDowngrade(files, oldPath, newPath)};
  return {checkFile(files, oldPath, newPath)};
}

}  // namespace grt
