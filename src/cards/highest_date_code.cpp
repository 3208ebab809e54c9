#include "cards/highest_date_code.h"

#include "cards/card_records.h"
#include "platform/paths.h"

namespace grt {

std::optional<DateCodeParts> highestDateCode(const ScanResult& scan) {
  std::optional<double> highest;
  for (const CategoryStatus& category : scan.categories) {
    if (category.layout != CategoryLayout::kConverted || !category.directory) continue;
    // Read in the directory the scan opened, whatever the names leading to it do meanwhile.
    auto file = category.directory->openRecordFile(entryOf(category.path), kNewRecordLength);
    const std::int64_t records = file->info().size / kNewRecordLength;
    NewRecordImage image{};
    for (std::int64_t r = 2; r <= records; ++r) {
      file->read(static_cast<std::int32_t>(r), image);
      const NewCardRecord card = NewCardRecord::decode(image);
      if (card.status != kActiveStatus || !readDateCode(card.dateCode)) continue;
      if (!highest || card.dateCode > *highest) highest = card.dateCode;
    }
    file->close();
  }
  if (!highest) return std::nullopt;
  return readDateCode(*highest);
}

}  // namespace grt
