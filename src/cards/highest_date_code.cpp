#include "cards/highest_date_code.h"

#include <cstdio>

#include "cards/card_records.h"
#include "platform/paths.h"
#include "text/message_text.h"

namespace grt {

bool beyondBelief(const DateCodeParts& code, const DateCodeParts& clock) {
  return secondsBetween(clock, code) > kFurthestBelieved;
}

void weighCode(DatabaseCodes& codes, const std::string& fileName, std::int64_t card, double code,
               const DateCodeParts& clock) {
  const std::optional<DateCodeParts> parts = readDateCode(code);
  if (!parts) return;
  // Each code is weighed on its own: one beyond belief is passed over, and the rest still count.
  if (beyondBelief(*parts, clock)) {
    codes.passedOver.push_back(PassedOverCode{fileName, card, code});
    return;
  }
  // As the door sorts them: as numbers, which within a century is as points in time.
  if (!codes.highest || code > makeDateCode(*codes.highest)) {
    codes.highest = parts;
    codes.highestFile = fileName;
  }
}

DatabaseCodes highestDateCode(const ScanResult& scan, const DateCodeParts& clock) {
  DatabaseCodes codes;
  for (const CategoryStatus& category : scan.categories) {
    if (category.layout != CategoryLayout::kConverted || !category.directory) continue;
    // Read in the directory the scan opened, whatever the names leading to it do meanwhile.
    auto file = category.directory->openRecordFile(entryOf(category.path), kNewRecordLength);
    const std::int64_t records = file->info().size / kNewRecordLength;
    NewRecordImage image{};
    for (std::int64_t r = 2; r <= records; ++r) {
      file->read(static_cast<std::int32_t>(r), image);
      const NewCardRecord card = NewCardRecord::decode(image);
      if (card.status != kActiveStatus) continue;
      weighCode(codes, category.fileName, r - 1, card.dateCode, clock);
    }
    file->close();
  }
  return codes;
}

std::string momentText(const DateCodeParts& moment) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", moment.year, moment.month,
                moment.day, moment.hour, moment.minute, moment.second);
  return text;
}

std::string passedOverText(const PassedOverCode& passed, const DateCodeParts& clock) {
  char code[32];
  std::snprintf(code, sizeof code, "%.0f", passed.code);
  return passed.fileName + ": card " + withThousandsSeparators(passed.card) + " (record " +
         withThousandsSeparators(passed.card + 1) + ") has the date code " + code + " (" +
         describeDateCode(passed.code) + "), more than a day after this machine's clock (" +
         momentText(clock) +
         "): a card of another century or of a wrong clock, so the new codes do not follow it";
}

}  // namespace grt
