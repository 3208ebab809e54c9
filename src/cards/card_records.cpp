/*
 * Turns card records to bytes and back, in two fixed layouts, both little-endian: a two-byte
 * status first, then in the new layout an eight-byte double date code, then the card body. A
 * header is a record whose status field holds the active-card count, with a blank body and, in the
 * new layout, a zero date code. The problem helpers return text for a refusal, or nullopt when the
 * file passes.
 */
#include "cards/card_records.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text/message_text.h"

namespace grt {

namespace {

// The new layout inserts the date code at bytes 2 to 9, so its body starts 8 bytes later than the
// old one's.
constexpr int kDateCodeOffset = 2;
constexpr int kOldBodyOffset = 2;
constexpr int kNewBodyOffset = 10;

// Goes through uint16 so that a negative status keeps its bits: -1 is written as 0xFF 0xFF.
void putStatus(std::span<std::uint8_t> image, std::int16_t status) {
  auto value = static_cast<std::uint16_t>(status);
  image[0] = static_cast<std::uint8_t>(value & 0xFF);
  image[1] = static_cast<std::uint8_t>(value >> 8);
}

// Bytes go low first whatever the host's byte order; 0.0 gives eight zero bytes, -0.0 does not.
void putDouble(std::span<std::uint8_t> image, int offset, double value) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) image[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double getDouble(std::span<const std::uint8_t> image, int offset) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(image[offset + i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

}  // namespace

CardBody CardBody::blank() {
  CardBody body;
  body.bytes.fill(kBlank);
  return body;
}

std::span<std::uint8_t> CardBody::field(int index) {
  const CardField& f = kCardFields[index];
  return std::span(bytes).subspan(f.offset, f.width);
}

std::span<const std::uint8_t> CardBody::field(int index) const {
  const CardField& f = kCardFields[index];
  return std::span(bytes).subspan(f.offset, f.width);
}

// For a 594-byte record, a size of 0 is shorter than one record, 600 leaves a remainder of 6, and
// 1188 passes.
std::optional<std::string> wholeRecordsProblem(std::int64_t size, int recordLength) {
  const std::string record = std::to_string(recordLength) + "-byte record";
  if (size < recordLength)
    return "is shorter than one " + record + " (" + countOf(size, "byte") + ")";
  if (size % recordLength != 0) {
    return "is not a whole number of " + record + "s (" + countOf(size, "byte") + ")";
  }
  return std::nullopt;
}

// A count of 0 is allowed: an empty category.
std::optional<std::string> headerCountProblem(std::int16_t count) {
  if (count >= 0) return std::nullopt;
  return "has a negative card count (" + std::to_string(count) + ")";
}

// The high bit of the second byte becomes the sign, so 0x00 0x80 reads as -32768 and 0xFF 0x7F as
// 32767.
std::int16_t decodeStatus(std::span<const std::uint8_t> image) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(image[0] | (image[1] << 8)));
}

OldCardRecord OldCardRecord::decode(std::span<const std::uint8_t, kOldRecordLength> image) {
  OldCardRecord record;
  record.status = decodeStatus(image);
  std::copy_n(image.begin() + kOldBodyOffset, kCardBodyLength, record.body.bytes.begin());
  return record;
}

OldRecordImage OldCardRecord::encode() const {
  OldRecordImage image{};
  putStatus(image, status);
  std::copy(body.bytes.begin(), body.bytes.end(), image.begin() + kOldBodyOffset);
  return image;
}

NewCardRecord NewCardRecord::decode(std::span<const std::uint8_t, kNewRecordLength> image) {
  NewCardRecord record;
  record.status = decodeStatus(image);
  record.dateCode = getDouble(image, kDateCodeOffset);
  std::copy_n(image.begin() + kNewBodyOffset, kCardBodyLength, record.body.bytes.begin());
  return record;
}

NewRecordImage NewCardRecord::encode() const {
  NewRecordImage image{};
  putStatus(image, status);
  putDouble(image, kDateCodeOffset, dateCode);
  std::copy(body.bytes.begin(), body.bytes.end(), image.begin() + kNewBodyOffset);
  return image;
}

NewRecordImage HeaderRecord::encodeNew() const {
  return NewCardRecord{activeCount, 0.0, CardBody::blank()}.encode();
}

OldRecordImage HeaderRecord::encodeOld() const {
  return OldCardRecord{activeCount, CardBody::blank()}.encode();
}

// Compares raw bytes rather than the decoded double, so -0.0 fails.
bool HeaderRecord::hasZeroDateCode(std::span<const std::uint8_t, kNewRecordLength> image) {
  return std::all_of(image.begin() + kDateCodeOffset, image.begin() + kNewBodyOffset,
                     [](std::uint8_t b) { return b == 0; });
}

// Stricter than hasZeroDateCode: the body must be all blanks as well, as encodeNew writes it.
bool HeaderRecord::isNewHeader(std::span<const std::uint8_t, kNewRecordLength> image) {
  bool zeroDate = hasZeroDateCode(image);
  bool blankBody = std::all_of(image.begin() + kNewBodyOffset, image.end(),
                               [](std::uint8_t b) { return b == kBlank; });
  return zeroDate && blankBody;
}

// For example, 1 gives "cat1.dat".
std::string categoryFileName(int k) { return "cat" + std::to_string(k) + ".dat"; }

}  // namespace grt
