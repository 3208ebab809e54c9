/*
 * Computes a 64-bit digest of bytes fed in pieces of any length, and wraps a record file so that
 * the records read through it feed that digest in file order. ByteDigest holds bytes back until a
 * 32-byte stripe is full and mixes each stripe into four lanes. value() then folds the lanes, the
 * total length and the held-back bytes into one number. DigestedRecordFile keeps next_, the first
 * record not yet digested. A read first fills any gap before the record it asks for, and
 * wholeFileDigest reads the rest, including a partial last record, on a copy of the digest.
 */
#include "cards/record_digest.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "platform/errors.h"

namespace grt {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// Little-endian, whatever the host's order; a plain load where the host is little-endian, as the
// digest's speed depends on it.
std::uint64_t readLittleEndian(const std::uint8_t* bytes, std::size_t width) {
  std::uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Into a zeroed value on a little-endian host, so a 4-byte read leaves the upper four bytes
    // zero.
    std::memcpy(&value, bytes, width);
  } else {
    // Byte i lands in bits 8i to 8i+7: for width 4 and bytes 01 02 03 04 the value is 0x04030201,
    // as the memcpy gives on a little-endian host.
    for (std::size_t i = width; i > 0; --i) value = (value << 8) | bytes[i - 1];
  }
  return value;
}

std::uint64_t read64(const std::uint8_t* bytes) { return readLittleEndian(bytes, 8); }
std::uint64_t read32(const std::uint8_t* bytes) { return readLittleEndian(bytes, 4); }

std::uint64_t mixIn(std::uint64_t lane, std::uint64_t input) {
  return std::rotl(lane + input * kPrime2, 31) * kPrime1;
}

std::uint64_t mergeLane(std::uint64_t hash, std::uint64_t lane) {
  return (hash ^ mixIn(0, lane)) * kPrime1 + kPrime4;
}

}  // namespace

std::array<std::uint64_t, 4> ByteDigest::initialLanes() {
  // 0 - kPrime1 wraps around as unsigned arithmetic, giving its negation modulo 2^64.
  return {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
}

void ByteDigest::addStripes(const std::uint8_t* stripes, std::size_t count) {
  // The four lanes in locals, so that they stay in registers from stripe to stripe.
  auto [a, b, c, d] = lanes_;
  for (; count > 0; --count, stripes += kStripeLength) {
    a = mixIn(a, read64(stripes));
    b = mixIn(b, read64(stripes + 8));
    c = mixIn(c, read64(stripes + 16));
    d = mixIn(d, read64(stripes + 24));
  }
  lanes_ = {a, b, c, d};
}

void ByteDigest::add(std::span<const std::uint8_t> bytes) {
  length_ += bytes.size();
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  // Bytes held back by an earlier call are completed into a stripe first; when this call cannot
  // fill it (20 held, 5 added) all 25 stay held and nothing is mixed.
  if (pendingLength_ > 0) {
    const std::size_t taken = std::min(left, kStripeLength - pendingLength_);
    std::memcpy(pending_.data() + pendingLength_, next, taken);
    pendingLength_ += taken;
    next += taken;
    left -= taken;
    if (pendingLength_ < kStripeLength) return;
    addStripes(pending_.data(), 1);
    pendingLength_ = 0;
  }
  // Whole stripes are mixed straight from the caller's buffer, without copying: 70 bytes with
  // nothing held give two stripes and 6 held bytes.
  const std::size_t stripes = left / kStripeLength;
  addStripes(next, stripes);
  next += stripes * kStripeLength;
  left -= stripes * kStripeLength;
  if (left > 0) std::memcpy(pending_.data(), next, left);
  pendingLength_ = left;
}

std::uint64_t ByteDigest::value() const {
  std::uint64_t hash = 0;
  // Below 32 bytes in all, no stripe was ever mixed, so the lanes are ignored and a constant
  // starts the hash.
  if (length_ >= kStripeLength) {
    hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
           std::rotl(lanes_[3], 18);
    for (std::uint64_t lane : lanes_) hash = mergeLane(hash, lane);
  } else {
    hash = kPrime5;
  }
  hash += length_;

  // The held bytes, fewer than 32, finish the hash in 8-, then 4-, then 1-byte steps: 13 left take
  // one 8, one 4 and one single byte.
  const std::uint8_t* next = pending_.data();
  std::size_t left = pendingLength_;
  for (; left >= 8; left -= 8, next += 8) {
    hash = std::rotl(hash ^ mixIn(0, read64(next)), 27) * kPrime1 + kPrime4;
  }
  if (left >= 4) {
    hash = std::rotl(hash ^ (read32(next) * kPrime1), 23) * kPrime2 + kPrime3;
    left -= 4;
    next += 4;
  }
  for (; left > 0; --left, ++next) hash = std::rotl(hash ^ (*next * kPrime5), 11) * kPrime1;

  // These shifts and multiplies spread every bit over the whole result.
  hash = (hash ^ (hash >> 33)) * kPrime2;
  hash = (hash ^ (hash >> 29)) * kPrime3;
  return hash ^ (hash >> 32);
}

DigestedRecordFile::DigestedRecordFile(RecordFile& file, int recordLength)
    : file_(file), recordLength_(recordLength), record_(static_cast<std::size_t>(recordLength)) {}

void DigestedRecordFile::addRecordsBefore(std::int32_t n) {
  for (; next_ < n; ++next_) {
    file_.read(next_, record_);
    digest_.add(record_);
  }
}

void DigestedRecordFile::read(std::int32_t n, std::span<std::uint8_t> record) {
  addRecordsBefore(n);
  file_.read(n, record);
  // For any n at or past next_ the gap was just filled, so n equals next_ here; a record read
  // again (n below next_) adds nothing.
  if (n == next_) {
    digest_.add(record);
    ++next_;
  }
}

std::uint64_t DigestedRecordFile::wholeFileDigest(std::int64_t size) {
  const std::int64_t wholeRecords = size / recordLength_;
  // When the records already digested reach past `size`, the file held more than `size` bytes when
  // it was read.
  if (next_ - 1 > wholeRecords) {
    throw DataError(name(), "holds more than the " + std::to_string(size) + " bytes it had");
  }
  // With 602-byte records and size 1300, this digests records 1 and 2.
  addRecordsBefore(static_cast<std::int32_t>(wholeRecords + 1));
  // The tail goes into a copy, so digest_ keeps only whole records.
  ByteDigest whole = digest_;
  // Bytes behind the last whole record, in pieces that fit both the record length and their
  // number, so that they start at a record's offset: one byte at a time at worst.
  const auto tail = static_cast<int>(size % recordLength_);
  if (tail > 0) {
    // Record length 602, size 1300: the tail is 96 and gcd is 2, so the first piece is record 1204
    // / 2 + 1 = 603, and 48 pieces are read.
    const int piece = std::gcd(recordLength_, tail);
    std::unique_ptr<RecordFile> pieces = file_.withRecordLength(piece);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(piece));
    const auto first = static_cast<std::int32_t>(wholeRecords * recordLength_ / piece + 1);
    for (std::int32_t n = first; n < first + tail / piece; ++n) {
      pieces->read(n, bytes);
      whole.add(bytes);
    }
    pieces->close();
  }
  return whole.value();
}

}  // namespace grt
