#include "cards/card_layouts.h"

#include "cards/card_records.h"
#include "cards/date_code.h"
#include "platform/errors.h"
#include "text/message_text.h"

namespace grt {

namespace {

std::string tooFewCards(std::int32_t count, std::int32_t found) {
  return "counts " + groupedCountOf(count, "active card") + " but holds only " +
         withThousandsSeparators(found);
}

// The bytes of a record that say whether it is a card.
constexpr std::size_t kStatusBytes = 2;

// The card records behind the header, one at a time, in the layout of `Image`: each is tallied
// as a counted card, a card behind the count or an inactive record. `checkCounted` may refuse a
// counted card; the walk then stops with its reason. Where `checkCounted` looks at no more than
// the status (kStatusOnly), only that is taken from each record.
enum class CardCheck { kStatusOnly, kWholeRecord };

template <typename Image, CardCheck check, typename CheckCounted>
void readCards(RecordFile& file, std::int64_t records, ReadExtent extent, LayoutReading& reading,
               const CheckCounted& checkCounted) {
  Image image{};
  std::int32_t found = 0;
  for (std::int64_t r = 2; r <= records; ++r) {
    if (extent == ReadExtent::kUntilDecided && found == reading.count) break;
    if constexpr (check == CardCheck::kStatusOnly) {
      file.readLeading(static_cast<std::int32_t>(r), image, kStatusBytes);
    } else {
      file.read(static_cast<std::int32_t>(r), image);
    }
    if (decodeStatus(image) != kActiveStatus) {
      ++reading.inactiveRecords;
    } else if (found < reading.count) {
      ++found;
      reading.problem = checkCounted(image, r);
      if (reading.problem) return;
    } else {
      ++reading.uncountedCards;
    }
  }
  if (found < reading.count) reading.problem = tooFewCards(reading.count, found);
}

// The start both layouts share, into `reading`: the file is whole records of the layout's length,
// at least one, and its header, read into `header`, passes `headerProblem` and counts a number
// of cards. False, with the reason in reading.problem, when it does not.
template <typename Image, typename HeaderProblem>
bool readHeader(RecordFile& file, std::int64_t size, Image& header, LayoutReading& reading,
                const HeaderProblem& headerProblem) {
  reading.problem = wholeRecordsProblem(size, static_cast<int>(header.size()));
  if (reading.problem) return false;
  reading.wholeRecords = true;
  file.read(1, header);
  reading.count = decodeStatus(header);
  reading.problem = headerProblem(header);
  if (!reading.problem) reading.problem = headerCountProblem(reading.count);
  return !reading.problem;
}

}  // namespace

CategoryLayout layoutConvertedFrom(Direction direction) {
  return direction == Direction::kUpgrade ? CategoryLayout::kOld : CategoryLayout::kConverted;
}

CategoryLayout layoutConvertedTo(Direction direction) {
  return direction == Direction::kUpgrade ? CategoryLayout::kConverted : CategoryLayout::kOld;
}

int layoutRecordLength(CategoryLayout layout) {
  return layout == CategoryLayout::kOld ? kOldRecordLength : kNewRecordLength;
}

LayoutReading readOldLayout(RecordFile& file, std::int64_t size, ReadExtent extent) {
  LayoutReading reading;
  OldRecordImage header{};
  if (!readHeader(file, size, header, reading,
                  [](const OldRecordImage&) { return std::optional<std::string>(); })) {
    return reading;
  }
  // An old card's text is never refused: its status is all the count needs.
  readCards<OldRecordImage, CardCheck::kStatusOnly>(
      file, size / kOldRecordLength, extent, reading,
      [](const OldRecordImage&, std::int64_t) { return std::optional<std::string>(); });
  return reading;
}

LayoutReading readNewLayout(RecordFile& file, std::int64_t size, ReadExtent extent) {
  LayoutReading reading;
  NewRecordImage header{};
  auto dateCodeProblem = [](const NewRecordImage& image) -> std::optional<std::string> {
    if (!HeaderRecord::hasZeroDateCode(image)) {
      return "has a header (record 1) whose date code is not eight zero bytes";
    }
    return std::nullopt;
  };
  if (!readHeader(file, size, header, reading, dateCodeProblem)) return reading;
  const std::int64_t records = size / kNewRecordLength;
  readCards<NewRecordImage, CardCheck::kWholeRecord>(
      file, records, extent, reading,
      [](const NewRecordImage& image, std::int64_t r) -> std::optional<std::string> {
        const double dateCode = NewCardRecord::decode(image).dateCode;
        if (readDateCode(dateCode)) return std::nullopt;
        return "holds in record " + withThousandsSeparators(r) + ", a card it counts, " +
               describeDateCode(dateCode);
      });
  reading.asConverted = extent == ReadExtent::kWhole && !reading.problem &&
                        HeaderRecord::isNewHeader(header) && reading.inactiveRecords == 0 &&
                        reading.uncountedCards == 0 && records == reading.count + 1;
  return reading;
}

BothLayouts readBothLayouts(const RecordFileOpener& open, ReadExtent extent) {
  BothLayouts layouts;
  auto oldFile = open(kOldRecordLength);
  layouts.info = oldFile->info();
  layouts.old = readOldLayout(*oldFile, layouts.info.size, extent);
  oldFile->close();
  auto newFile = open(kNewRecordLength);
  layouts.converted = readNewLayout(*newFile, layouts.info.size, extent);
  newFile->close();
  return layouts;
}

CardFileReading cardFileIn(const BothLayouts& layouts, const std::string& fileName,
                           Direction direction) {
  const LayoutReading& old = layouts.old;
  const LayoutReading& converted = layouts.converted;
  if (!old.problem && !converted.problem) {
    throw DataError(fileName, "reads as both an old and a converted card file; it is left alone");
  }
  if (!old.problem || !converted.problem) {
    CardFileReading result;
    result.layout = old.problem ? CategoryLayout::kConverted : CategoryLayout::kOld;
    result.reading = old.problem ? converted : old;
    result.info = layouts.info;
    return result;
  }
  // In neither layout. The reason is the one of the layout the run converts from, and the other
  // layout's too when the file is whole records of that one: a torn old file can be whole
  // records of the new length, and the other way round.
  const bool upgrade = direction == Direction::kUpgrade;
  const LayoutReading& source = upgrade ? old : converted;
  const LayoutReading& other = upgrade ? converted : old;
  const std::string sourceRecords =
      std::to_string(layoutRecordLength(layoutConvertedFrom(direction)));
  const std::string otherRecords = std::to_string(layoutRecordLength(layoutConvertedTo(direction)));
  if (!other.wholeRecords) throw DataError(fileName, *source.problem);
  const std::string otherReason = "read as " + otherRecords + "-byte records, it " + *other.problem;
  if (!source.wholeRecords) throw DataError(fileName, *source.problem + "; " + otherReason);
  throw DataError(fileName, "read as " + sourceRecords + "-byte records, it " + *source.problem +
                                "; " + otherReason);
}

CardFileReading readCardFile(const RecordFileOpener& open, const std::string& fileName,
                             Direction direction, ReadExtent extent) {
  return cardFileIn(readBothLayouts(open, extent), fileName, direction);
}

CardFileReading readCardFile(FileSystem& files, const std::string& fileName, Direction direction,
                             ReadExtent extent) {
  return readCardFile(
      [&](int recordLength) { return files.openRecordFile(fileName, recordLength); }, fileName,
      direction, extent);
}

}  // namespace grt
