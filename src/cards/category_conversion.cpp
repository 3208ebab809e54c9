#include "cards/category_conversion.h"

#include "cards/card_records.h"
#include "cards/category_replacement.h"

namespace grt {

namespace {

// Writes the header and the first activeCount active cards of the old file, in their order.
void copyActiveCards(RecordFile& input, RecordFile& output, CardStamps& stamps,
                     std::int32_t activeCount, const CardWritten& written) {
  output.write(1, HeaderRecord{static_cast<std::int16_t>(activeCount)}.encodeNew());

  std::int32_t inputRecordNumber = 1;  // the header, which is not read again
  std::int32_t cardsWritten = 0;
  OldRecordImage image{};
  while (cardsWritten < activeCount) {
    ++inputRecordNumber;
    input.read(inputRecordNumber, image);
    OldCardRecord card = OldCardRecord::decode(image);
    if (card.status != kActiveStatus) continue;

    ++cardsWritten;
    NewCardRecord converted{card.status, stamps.next(), card.body};
    output.write(cardsWritten + 1, converted.encode());
    if (written) written();
  }
}

}  // namespace

void convertCategory(FileSystem& files, CardStamps& stamps, const CategoryStatus& scanned,
                     const CardWritten& written) {
  replaceCategory(
      files, scanned, CategoryLayout::kOld, kNewRecordLength,
      [&stamps, &written](RecordFile& input, RecordFile& output, const CategoryStatus& category) {
        copyActiveCards(input, output, stamps, category.activeCount, written);
      });
}

}  // namespace grt
