#include "inspect/pair_proof.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "cards/card_layouts.h"
#include "cards/card_records.h"
#include "cards/date_code.h"
#include "inspect/uncounted_cards.h"
#include "platform/errors.h"
#include "text/message_text.h"

namespace grt {

namespace {

std::string cardsText(std::int64_t n) { return groupedCountOf(n, "card"); }

// "its 1 card", "all 3 cards".
std::string theCards(std::int32_t count) {
  return count == 0 ? "no cards" : count == 1 ? "its 1 card" : "all " + cardsText(count);
}

// `way` is "" for the upgrade and " back" for the downgrade.
std::string carriedText(std::int32_t count, const std::string& way) {
  if (count == 0) return "no cards to carry" + way + ", and none added";
  return theCards(count) + " carried" + way;
}

// A card record of either layout, as its bytes hold it; an old one has a zero date code.
NewCardRecord cardIn(std::span<const std::uint8_t> image) {
  if (image.size() == kOldRecordLength) {
    const OldCardRecord old =
        OldCardRecord::decode(std::span<const std::uint8_t, kOldRecordLength>(image));
    return NewCardRecord{old.status, 0, old.body};
  }
  return NewCardRecord::decode(std::span<const std::uint8_t, kNewRecordLength>(image));
}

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

// "card 2 (new record 3)": a card and the record that holds it in a file of `layout`.
std::string cardWhich(std::int64_t card, CategoryLayout layout) {
  return "card " + withThousandsSeparators(card) +
         (layout == CategoryLayout::kConverted ? " (new record " : " (old record ") +
         withThousandsSeparators(card + 1) + ")";
}

std::string cardMissing(std::int64_t card, std::int32_t count) {
  return "card " + withThousandsSeparators(card) + " of " + withThousandsSeparators(count) +
         " is missing: the file ends after card " + withThousandsSeparators(card - 1);
}

std::string recordsBeyond(std::int64_t records, std::int32_t count) {
  return "holds " + groupedCountOf(records - count - 1, "record") + " more than its " +
         cardsText(count) + ", from record " + withThousandsSeparators(count + 2) + " on";
}

// A file's active cards in file order, as a conversion takes them: the old file's on the way up,
// the converted file's on the way back.
class ActiveCards {
 public:
  ActiveCards(const ComparedFile& file, CategoryLayout layout)
      : file_(file.records(layoutRecordLength(layout))),
        image_(static_cast<std::size_t>(layoutRecordLength(layout))) {}

  // The body of the next active card. The file's reading has made sure that as many as the
  // conversion carries are there.
  CardBody next() {
    do {
      file_->read(++record_, image_);
    } while (decodeStatus(image_) != kActiveStatus);
    return cardIn(image_).body;
  }
  std::int32_t record() const { return record_; }
  RecordFile& file() { return *file_; }

 private:
  std::unique_ptr<RecordFile> file_;
  std::vector<std::uint8_t> image_;
  std::int32_t record_ = 1;
};

// What a file must hold, record by record.
struct Expected {
  std::int64_t records = 0;      // how many it must hold
  RecordFile* source = nullptr;  // the file they are taken from, closed with the proven one
  // Why the file, ending before record r, falls short.
  std::function<std::string(std::int64_t r)> missing;
  // Why the file, holding `records`, holds too many.
  std::function<std::string(std::int64_t records)> beyond;
  // How record r, as found, differs from what it must be; nullopt when it does not.
  std::function<std::optional<std::string>(std::int64_t r, std::span<const std::uint8_t> found)>
      differs;
};

// The first difference between the records of `file` in `layout` and those expected, or nullopt.
std::optional<std::string> firstDifference(const ComparedFile& file, CategoryLayout layout,
                                           const Expected& expected) {
  const int length = layoutRecordLength(layout);
  std::unique_ptr<RecordFile> records = file.records(length);
  const std::int64_t size = file.layouts.info.size;
  if (auto problem = wholeRecordsProblem(size, length)) return problem;
  const std::int64_t found = size / length;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(length));
  for (std::int64_t r = 1; r <= expected.records; ++r) {
    if (r > found) return expected.missing(r);
    records->read(static_cast<std::int32_t>(r), image);
    if (auto difference = expected.differs(r, image)) return difference;
  }
  expected.source->close();
  records->close();
  if (found > expected.records) return expected.beyond(found);
  return std::nullopt;
}

// How a header differs from the one the conversion in `direction` writes for `count` cards, or
// nullopt.
std::optional<std::string> headerDifference(std::span<const std::uint8_t> image, std::int32_t count,
                                            Direction direction) {
  const bool upgrade = direction == Direction::kUpgrade;
  const HeaderRecord header{decodeStatus(image)};
  if (header.activeCount != count) {
    return "the header counts " + cardsText(header.activeCount) +
           (upgrade ? ", the old file's " : ", the converted file holds ") + cardsText(count);
  }
  if (upgrade ? std::ranges::equal(image, header.encodeNew())
              : std::ranges::equal(image, header.encodeOld())) {
    return std::nullopt;
  }
  return upgrade ? "the header (record 1) is not blank with a zero date code, as the conversion "
                   "writes it"
                 : "the header (record 1) is not blank, as the downgrade writes it";
}

// The first difference between `to` and what the conversion in `direction` writes of `from`,
// whose header counts `count` cards.
std::optional<std::string> firstCardDifference(const ComparedFile& from, std::int32_t count,
                                               const ComparedFile& to, Direction direction) {
  const bool upgrade = direction == Direction::kUpgrade;
  const CategoryLayout written = layoutConvertedTo(direction);
  // On the way up the scan's own verdict on the new file comes last: a file may be refused for a
  // reason that only its records show, and then the first difference says more than the refusal.
  std::optional<std::string> refused;
  if (upgrade) {
    try {
      if (to.reading(direction).layout == CategoryLayout::kOld) {
        return "is still in the old layout (594-byte records)";
      }
    } catch (const DataError& error) {
      refused = error.problem();
    }
  }
  ActiveCards cards(from, upgrade ? CategoryLayout::kOld : CategoryLayout::kConverted);
  const std::string source = upgrade ? "old" : "converted";
  double previousCode = 0;
  Expected expected;
  expected.records = count + 1;
  expected.source = &cards.file();
  expected.missing = [count](std::int64_t r) { return cardMissing(r - 1, count); };
  expected.beyond = [count](std::int64_t records) { return recordsBeyond(records, count); };
  expected.differs = [&](std::int64_t r,
                         std::span<const std::uint8_t> image) -> std::optional<std::string> {
    if (r == 1) return headerDifference(image, count, direction);
    const std::string which = cardWhich(r - 1, written);
    const CardBody wanted = cards.next();
    const NewCardRecord found = cardIn(image);
    if (found.status != kActiveStatus) {
      return which + ": status is " + std::to_string(found.status) + ", not 1 (active)";
    }
    if (auto field = differingField(found.body, wanted)) {
      return which + ": " + *field + " differs from " + source + " record " +
             withThousandsSeparators(cards.record());
    }
    if (!upgrade) return std::nullopt;
    if (!readDateCode(found.dateCode)) return which + ": " + describeDateCode(found.dateCode);
    if (r > 2 && found.dateCode <= previousCode) {
      return which + ": date code " + describeDateCode(found.dateCode) +
             " does not come after the previous card's, " + describeDateCode(previousCode);
    }
    previousCode = found.dateCode;
    return std::nullopt;
  };
  if (auto difference = firstDifference(to, written, expected)) return difference;
  return refused;
}

// Where a record differs from its namesake, both whole records of the same layout.
std::string recordDifference(std::span<const std::uint8_t> expected,
                             std::span<const std::uint8_t> found) {
  const NewCardRecord was = cardIn(expected);
  const NewCardRecord is = cardIn(found);
  if (is.status != was.status) {
    return "status is " + std::to_string(is.status) + ", not " + std::to_string(was.status);
  }
  if (expected.size() == kNewRecordLength &&
      std::memcmp(found.data() + 2, expected.data() + 2, sizeof(double)) != 0) {
    return "date code " + describeDateCode(is.dateCode) + ", not " + describeDateCode(was.dateCode);
  }
  if (auto field = differingField(is.body, was.body)) return *field + " differs";
  return "differs";
}

// The first difference between COPY and ORIGINAL, a file that the conversion left as it was: COPY
// must hold exactly its bytes, every record, date codes and records made inactive included.
// Records are named as cards where ORIGINAL holds nothing else.
std::optional<std::string> firstCopyDifference(const ComparedFile& original,
                                               const CardFileReading& reading,
                                               const ComparedFile& copy) {
  const CategoryLayout layout = reading.layout;
  const bool converted = layout == CategoryLayout::kConverted;
  try {
    if (copy.reading(Direction::kUpgrade).layout != layout) {
      return std::string("is in the ") + (converted ? "old" : "new") + " layout, but '" +
             original.name + "' is already " + (converted ? "converted" : "in the old layout") +
             ": are OLD and NEW the right way round?";
    }
  } catch (const DataError&) {
    // The first difference from ORIGINAL says more.
  }
  const int length = layoutRecordLength(layout);
  const std::int32_t count = reading.reading.count;
  const std::int64_t originalRecords = reading.info.size / length;
  const bool onlyCards = originalRecords == count + 1;
  const std::string from = " from that of '" + original.name + "'";
  std::unique_ptr<RecordFile> source = original.records(length);
  std::vector<std::uint8_t> wanted(static_cast<std::size_t>(length));
  Expected expected;
  expected.records = originalRecords;
  expected.source = source.get();
  expected.missing = [&](std::int64_t r) {
    if (onlyCards) return cardMissing(r - 1, count);
    return "record " + withThousandsSeparators(r) + " of " +
           withThousandsSeparators(originalRecords) + " is missing: the file ends after record " +
           withThousandsSeparators(r - 1);
  };
  expected.beyond = [&](std::int64_t records) {
    if (onlyCards) return recordsBeyond(records, count);
    return "holds " + groupedCountOf(records - originalRecords, "record") + " more than '" +
           original.name + "', from record " + withThousandsSeparators(originalRecords + 1) + " on";
  };
  expected.differs = [&](std::int64_t r,
                         std::span<const std::uint8_t> found) -> std::optional<std::string> {
    source->read(static_cast<std::int32_t>(r), wanted);
    if (std::ranges::equal(found, wanted)) return std::nullopt;
    if (r == 1) return "the header (record 1) differs" + from;
    const std::string which =
        onlyCards ? cardWhich(r - 1, layout) : "record " + withThousandsSeparators(r);
    return which + ": " + recordDifference(wanted, found) + from;
  };
  return firstDifference(copy, layout, expected);
}

// Cards that the door never showed and the conversion left behind are worth knowing about
// before the backup goes, whatever the verdict.
void noteUncounted(FileCheck& check, const CardFileReading& reading) {
  if (reading.reading.uncountedCards > 0) {
    check.line += "; " + uncountedCardsText(reading.reading.uncountedCards, reading.reading.count);
  }
}

}  // namespace

FileCheck verdictOn(const std::string& name, bool carried, const std::string& text) {
  return FileCheck{carried, withoutControlBytes(name + ": " + text)};
}

FileCheck provePair(const ComparedFile& from, const ComparedFile& to, Direction direction) {
  const bool upgrade = direction == Direction::kUpgrade;
  CardFileReading source;
  try {
    source = from.reading(direction);
  } catch (const DataError& error) {
    return verdictOn(to.name, false, (upgrade ? "the old file " : "") + std::string(error.what()));
  } catch (const OsError& error) {
    return verdictOn(to.name, false, error.what());
  }
  const std::int32_t count = source.reading.count;
  const bool copy = source.layout == layoutConvertedTo(direction);
  FileCheck check;
  try {
    if (auto difference = copy ? firstCopyDifference(from, source, to)
                               : firstCardDifference(from, count, to, direction)) {
      check = verdictOn(to.name, false, *difference);
    } else if (copy) {
      const bool converted = source.layout == CategoryLayout::kConverted;
      check = verdictOn(to.name, true,
                        "the same as '" + from.name + "', which was already " +
                            (converted ? "converted" : "in the old layout") + ": the header and " +
                            theCards(count) + " byte for byte" +
                            (converted ? ", date codes included" : ""));
    } else {
      check = verdictOn(to.name, true, carriedText(count, upgrade ? "" : " back"));
    }
  } catch (const FileError& error) {
    check = verdictOn(to.name, false, error.what());
    // On the way back a file that cannot be read is all its line says.
    if (!upgrade) return check;
  }
  if (!copy) noteUncounted(check, source);
  return check;
}

}  // namespace grt
