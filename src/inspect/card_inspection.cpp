#include "inspect/card_inspection.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "cards/card_layouts.h"
#include "cards/card_records.h"
#include "cards/date_code.h"
#include "inspect/uncounted_cards.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "text/message_text.h"

namespace grt {

namespace {

std::string statusText(std::int16_t status) {
  return "status " + std::to_string(status) +
         (status == kActiveStatus ? " (active)" : " (inactive)");
}

// text1 between bars, blanks included, so its width and trailing blanks can be seen.
std::string firstField(const CardBody& body, bool utf8) {
  std::span<const std::uint8_t> field = body.field(0);
  std::string_view text(reinterpret_cast<const char*>(field.data()), field.size());
  return "text1 |" + translateCp437(text, utf8) + "|";
}

// What the records of a file hold, counted whatever is shown.
struct RecordTally {
  std::optional<std::int16_t> headerCount;  // none when the file is shorter than one record
  std::int64_t cards = 0;                   // the records after the header
  std::int64_t activeCards = 0;
};

// Where the codes of a file's active cards are weighed: nothing for a file that is not a valid
// one in the new layout.
struct CodeWeighing {
  DatabaseCodes* codes = nullptr;
  std::string name;
  DateCodeParts clock;
};

// Reads every record of the file with the given record length, counting them, and with
// kEveryRecord lists records 2 onward after the header count.
RecordTally readRecords(FileSystem& files, const std::string& fileName, int recordLength, bool utf8,
                        InspectionDetail detail, std::vector<std::string>& lines,
                        const CodeWeighing& weighing) {
  auto file = files.openRecordFile(fileName, recordLength);
  std::int64_t records = file->info().size / recordLength;
  NewRecordImage newImage{};
  OldRecordImage oldImage{};
  RecordTally tally;
  const bool listed = detail == InspectionDetail::kEveryRecord;
  for (std::int64_t r = 1; r <= records; ++r) {
    auto n = static_cast<std::int32_t>(r);
    std::int16_t status = 0;
    std::string card;  // what follows the status on a card's line
    if (recordLength == kNewRecordLength) {
      file->read(n, newImage);
      NewCardRecord record = NewCardRecord::decode(newImage);
      status = record.status;
      bool passedOver = false;
      if (weighing.codes && r > 1 && status == kActiveStatus) {
        const std::size_t before = weighing.codes->passedOver.size();
        weighCode(*weighing.codes, weighing.name, r - 1, record.dateCode, weighing.clock);
        passedOver = weighing.codes->passedOver.size() != before;
      }
      if (listed) {
        card = describeDateCode(record.dateCode) +
               (passedOver ? " (more than a day after the clock: passed over)" : "") + ", " +
               firstField(record.body, utf8);
      }
    } else {
      file->read(n, oldImage);
      OldCardRecord record = OldCardRecord::decode(oldImage);
      status = record.status;
      if (listed) card = firstField(record.body, utf8);
    }
    if (r == 1) {
      tally.headerCount = status;
      if (listed) lines.push_back("  header count: " + std::to_string(status));
      continue;
    }
    ++tally.cards;
    if (status == kActiveStatus) ++tally.activeCards;
    if (listed) {
      lines.push_back("  record " + std::to_string(r) + ": " + statusText(status) + ", " + card);
    }
  }
  file->close();
  return tally;
}

// "2 cards dated more than a day after this machine's clock, passed over by a conversion: card 2
// (991231235959), card 5 (991231235958)", naming the first few.
std::string passedOverSummary(const std::vector<PassedOverCode>& passedOver) {
  constexpr std::size_t kNamed = 3;
  std::vector<std::string> named;
  for (std::size_t i = 0; i < passedOver.size() && i < kNamed; ++i) {
    char code[32];
    std::snprintf(code, sizeof code, "%.0f", passedOver[i].code);
    named.push_back("card " + withThousandsSeparators(passedOver[i].card) + " (" + code + ")");
  }
  if (passedOver.size() > kNamed) {
    named.push_back(withThousandsSeparators(static_cast<std::int64_t>(passedOver.size() - kNamed)) +
                    " more");
  }
  return groupedCountOf(static_cast<std::int64_t>(passedOver.size()), "card") +
         " dated more than a day after this machine's clock, passed over by a conversion: " +
         joined(named, ", ");
}

// "header count 2, 4 cards (2 active)".
std::string tallyText(const RecordTally& tally) {
  return "header count " + withThousandsSeparators(*tally.headerCount) + ", " +
         groupedCountOf(tally.cards, "card") + " (" + withThousandsSeparators(tally.activeCards) +
         " active)";
}

}  // namespace

Inspection inspectCategoryFile(FileSystem& files, const std::string& fileName, bool utf8,
                               InspectionDetail detail, const DateCodeParts& clock) {
  Inspection inspection;
  const std::string name = withoutControlBytes(fileName);
  CodeWeighing weighing{nullptr, name, clock};
  int recordLength = kOldRecordLength;
  std::string layout;   // what the scan recognises in the file
  std::string problem;  // or why it refuses the file
  std::string dropped;  // the records door 1.4 made inactive, named
  try {
    const CardFileReading found =
        readCardFile(files, fileName, Direction::kUpgrade, ReadExtent::kWhole);
    if (found.layout == CategoryLayout::kConverted) {
      recordLength = kNewRecordLength;
      // The layout is door 1.4's either way; "converted" says that nothing has changed it since.
      layout = found.reading.asConverted ? "converted layout" : "door 1.4 layout";
      weighing.codes = &inspection.codes;
      if (const std::int64_t inactive = found.reading.inactiveRecords) {
        dropped = groupedCountOf(inactive, "record") +
                  " made inactive by the door, which grtbook-downgrade drops";
      }
    } else {
      inspection.oldActiveCount = found.reading.count;
      layout = "old layout";
    }
    inspection.uncountedCards = found.reading.uncountedCards;
    inspection.countedCards = found.reading.count;
    inspection.valid = true;
  } catch (const DataError& error) {
    // The records are still read, whole ones only, to show what is there: in the new layout when
    // the file is whole records of that length only and its header is a new one, else in the old.
    problem = "invalid: " + withoutControlBytes(error.problem());
    try {
      auto file = files.openRecordFile(fileName, kNewRecordLength);
      const std::int64_t size = file->info().size;
      NewRecordImage header{};
      if (size % kOldRecordLength != 0 && size % kNewRecordLength == 0) {
        file->read(1, header);
        if (HeaderRecord::hasZeroDateCode(header)) recordLength = kNewRecordLength;
      }
      file->close();
    } catch (const OsError&) {
      // Reading the records says what cannot be read.
    }
  } catch (const OsError& error) {
    inspection.lines.push_back(name + ": unreadable: " + withoutControlBytes(error.what()));
    return inspection;
  }
  // Cards the door never shows are worth a word in either form of the report.
  const std::string uncounted =
      inspection.uncountedCards > 0
          ? uncountedCardsText(inspection.uncountedCards, inspection.countedCards)
          : "";
  if (detail == InspectionDetail::kEveryRecord) {
    inspection.lines.push_back(
        name + ": " +
        (problem.empty() ? layout + " (" + std::to_string(recordLength) + "-byte records)"
                         : problem));
    if (!uncounted.empty()) inspection.lines.push_back("  " + uncounted);
    if (!dropped.empty()) inspection.lines.push_back("  " + dropped);
  }

  RecordTally tally;
  try {
    tally = readRecords(files, fileName, recordLength, utf8, detail, inspection.lines, weighing);
  } catch (const std::runtime_error& error) {
    inspection.valid = false;
    inspection.oldActiveCount.reset();
    inspection.codes = {};  // a file that cannot be read to its end has no codes to speak of
    const std::string reason = withoutControlBytes(error.what());
    if (detail == InspectionDetail::kEveryRecord) {
      inspection.lines.push_back("  " + reason);
    } else {
      inspection.lines.push_back(name + ": unreadable: " + reason);
    }
    return inspection;
  }
  if (detail == InspectionDetail::kSummary) {
    std::string line = name + ": " + (problem.empty() ? layout : problem);
    if (tally.headerCount) line += (problem.empty() ? ", " : "; ") + tallyText(tally);
    if (!uncounted.empty()) line += "; " + uncounted;
    if (!dropped.empty()) line += "; " + dropped;
    if (!inspection.codes.passedOver.empty()) {
      line += "; " + passedOverSummary(inspection.codes.passedOver);
    }
    inspection.lines.push_back(line);
  }
  return inspection;
}

}  // namespace grt
