#include "inspect/uncounted_cards.h"

#include "cards/card_records.h"
#include "text/message_text.h"

namespace grt {

std::int32_t uncountedActiveCards(FileSystem& files, const std::string& fileName,
                                  std::int32_t count) {
  auto file = files.openRecordFile(fileName, kOldRecordLength);
  const std::int64_t records = file->info().size / kOldRecordLength;
  OldRecordImage image{};
  std::int32_t active = 0;
  for (std::int64_t r = 2; r <= records; ++r) {
    file->read(static_cast<std::int32_t>(r), image);
    if (decodeStatus(image) == kActiveStatus) ++active;
  }
  file->close();
  return active > count ? active - count : 0;
}

std::string uncountedCardsText(std::int32_t uncounted, std::int32_t count) {
  const bool one = uncounted == 1;
  return groupedCountOf(uncounted, "active card") + (one ? " lies" : " lie") +
         " behind the header's count of " + withThousandsSeparators(count) +
         (one ? ": the door does not show it and the conversion does not carry it"
              : ": the door does not show them and the conversion does not carry them");
}

}  // namespace grt
