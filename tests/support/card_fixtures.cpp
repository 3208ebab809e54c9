/*
 * Builds category file bytes from records by appending each record's encoded image after a header
 * record, and splits file bytes back into decoded records of a fixed length.
 */
#include "support/card_fixtures.h"

#include <algorithm>
#include <stdexcept>

namespace grt::test {

OldCardRecord oldCard(std::int16_t status, const std::string& text) {
  OldCardRecord card{status, CardBody::blank()};
  // Text longer than kCardBodyLength is cut off, and the rest of the body stays blank.
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kCardBodyLength),
              card.body.bytes.begin());
  return card;
}

Bytes oldCategoryFile(std::int16_t count, const std::vector<OldCardRecord>& cards) {
  Bytes file;
  auto append = [&file](const OldRecordImage& image) {
    file.insert(file.end(), image.begin(), image.end());
  };
  // The header reuses the card layout with its status set to count, which need not equal
  // cards.size(), so a test can build a file whose header disagrees with its cards.
  append(OldCardRecord{count, CardBody::blank()}.encode());
  for (const OldCardRecord& card : cards) append(card.encode());
  return file;
}

NewCardRecord newCard(std::int16_t status, double dateCode, const std::string& text) {
  // The body comes from oldCard, so both layouts cut long text the same way.
  return NewCardRecord{status, dateCode, oldCard(status, text).body};
}

Bytes newCategoryFile(std::int16_t count, const std::vector<NewCardRecord>& cards) {
  Bytes file;
  auto append = [&file](const NewRecordImage& image) {
    file.insert(file.end(), image.begin(), image.end());
  };
  append(HeaderRecord{count}.encodeNew());
  for (const NewCardRecord& card : cards) append(card.encode());
  return file;
}

Bytes convertedCategoryFile(const std::vector<NewCardRecord>& cards) {
  // The header counts exactly the given cards, with the size narrowed to int16_t.
  return newCategoryFile(static_cast<std::int16_t>(cards.size()), cards);
}

namespace {

// The records of a file of Record's layout, the header first.
template <typename Record, int kLength>
std::vector<Record> recordsOf(const Bytes& file) {
  // For example, a file one byte longer than two whole records throws here instead of decoding a
  // partial record.
  if (file.size() % kLength != 0) {
    throw std::runtime_error("not whole " + std::to_string(kLength) + "-byte records");
  }
  std::vector<Record> records;
  for (std::size_t at = 0; at < file.size(); at += kLength) {
    records.push_back(
        Record::decode(std::span<const std::uint8_t, kLength>(file.data() + at, kLength)));
  }
  return records;
}

}  // namespace

std::vector<NewCardRecord> newRecords(const Bytes& file) {
  return recordsOf<NewCardRecord, kNewRecordLength>(file);
}

std::vector<OldCardRecord> oldRecords(const Bytes& file) {
  return recordsOf<OldCardRecord, kOldRecordLength>(file);
}

}  // namespace grt::test
