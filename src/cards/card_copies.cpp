#include "cards/card_copies.h"

#include "cards/card_records.h"
#include "platform/signals.h"

namespace grt {

namespace {

// Writes each of the first activeCount cards of `input` whose status is 1, as `convert` makes it
// of the card decoded from a record of type `Card`, behind the header already written.
template <typename Card, typename Image, typename Convert>
void copyCountedCards(RecordFile& input, RecordFile& output, std::int32_t activeCount,
                      const Convert& convert, const CardWritten& written) {
  std::int32_t inputRecordNumber = 1;  // the header, which is not read again
  std::int32_t cardsWritten = 0;
  Image image{};
  while (cardsWritten < activeCount) {
    // The way back never waits, nor does a backdated upgrade, so a signal is looked for at every
    // record: a long category stops as promptly as at the clock.
    throwIfInterrupted();
    ++inputRecordNumber;
    input.read(inputRecordNumber, image);
    const Card card = Card::decode(image);
    if (card.status != kActiveStatus) continue;

    ++cardsWritten;
    output.write(cardsWritten + 1, convert(card));
    if (written) written();
  }
}

}  // namespace

void copyCardsForward(RecordFile& input, RecordFile& output, std::int32_t activeCount,
                      CardStamps& stamps, const CardWritten& written) {
  output.write(1, HeaderRecord{static_cast<std::int16_t>(activeCount)}.encodeNew());
  copyCountedCards<OldCardRecord, OldRecordImage>(
      input, output, activeCount,
      [&stamps](const OldCardRecord& card) {
        return NewCardRecord{card.status, stamps.next(), card.body}.encode();
      },
      written);
}

void copyCardsBack(RecordFile& input, RecordFile& output, std::int32_t activeCount,
                   const CardWritten& written) {
  output.write(1, HeaderRecord{static_cast<std::int16_t>(activeCount)}.encodeOld());
  copyCountedCards<NewCardRecord, NewRecordImage>(
      input, output, activeCount,
      [](const NewCardRecord& card) {
        return OldCardRecord{card.status, card.body}.encode();
      },
      written);
}

}  // namespace grt
