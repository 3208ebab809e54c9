#include "cards/card_downgrade.h"

#include "cards/card_records.h"
#include "cards/category_replacement.h"
#include "platform/signals.h"

namespace grt {

void copyCardsBack(RecordFile& input, RecordFile& output, std::int32_t activeCount,
                   const CardWritten& written) {
  output.write(1, HeaderRecord{static_cast<std::int16_t>(activeCount)}.encodeOld());

  std::int32_t inputRecordNumber = 1;
  std::int32_t cardsWritten = 0;
  NewRecordImage image{};
  while (cardsWritten < activeCount) {
    // Nothing here waits, so a signal is looked for at every record: a long category stops as
    // promptly as the upgrade's does at its clock.
    throwIfInterrupted();
    ++inputRecordNumber;
    input.read(inputRecordNumber, image);
    NewCardRecord card = NewCardRecord::decode(image);
    if (card.status != kActiveStatus) continue;

    ++cardsWritten;
    output.write(cardsWritten + 1, OldCardRecord{card.status, card.body}.encode());
    if (written) written();
  }
}

void convertCategoryBack(FileSystem& files, const CategoryStatus& scanned,
                         const CardWritten& written) {
  replaceCategory(
      files, scanned, CategoryLayout::kConverted, kOldRecordLength,
      [&written](RecordFile& input, RecordFile& output, const CategoryStatus& category) {
        copyCardsBack(input, output, category.activeCount, written);
      });
}

}  // namespace grt
