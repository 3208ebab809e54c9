#include "support/card_fixtures.h"

#include <algorithm>
#include <stdexcept>

namespace grt::test {

OldCardRecord oldCard(std::int16_t status, const std::string& text) {
  OldCardRecord card{status, CardBody::blank()};
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kCardBodyLength),
              card.body.bytes.begin());
  return card;
}

Bytes oldCategoryFile(std::int16_t count, const std::vector<OldCardRecord>& cards) {
  Bytes file;
  auto append = [&file](const OldRecordImage& image) {
    file.insert(file.end(), image.begin(), image.end());
  };
  append(OldCardRecord{count, CardBody::blank()}.encode());
  for (const OldCardRecord& card : cards) append(card.encode());
  return file;
}

Bytes convertedCategoryFile(const std::vector<NewCardRecord>& cards) {
  Bytes file;
  auto append = [&file](const NewRecordImage& image) {
    file.insert(file.end(), image.begin(), image.end());
  };
  append(HeaderRecord{static_cast<std::int16_t>(cards.size())}.encodeNew());
  for (const NewCardRecord& card : cards) append(card.encode());
  return file;
}

std::vector<NewCardRecord> newRecords(const Bytes& file) {
  if (file.size() % kNewRecordLength != 0) throw std::runtime_error("not whole new records");
  std::vector<NewCardRecord> records;
  for (std::size_t at = 0; at < file.size(); at += kNewRecordLength) {
    records.push_back(NewCardRecord::decode(
        std::span<const std::uint8_t, kNewRecordLength>(file.data() + at, kNewRecordLength)));
  }
  return records;
}

}  // namespace grt::test
