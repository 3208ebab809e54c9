/*
 * Checks ByteDigest and DigestedRecordFile. ByteDigest is fed bytes with add() and read with
 * value(); its results must match XXH64 with seed 0, must not depend on how the input is split,
 * and must change when any single byte or the length changes. DigestedRecordFile wraps an open
 * RecordFile of fixed-length records. However the records are read through it,
 * wholeFileDigest(size) must equal the digest of the whole file. It throws DataError when the file
 * turns out shorter than the stated size.
 */
#include "cards/record_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t length) {
  Bytes bytes(length);
  // Byte i is i*7 mod 251, so byte 40 is 280 mod 251 = 29. Values run from 0 to 250 and repeat
  // every 251 bytes.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
  return bytes;
}

std::uint64_t digestOf(const Bytes& bytes) {
  ByteDigest digest;
  digest.add(bytes);
  return digest.value();
}

// The values the reference XXH64 (libxxhash) gives with seed 0: every branch of the algorithm,
// from no stripe at all to many stripes and a tail of 8-, 4- and 1-byte pieces.
TEST(ByteDigest, IsXxh64) {
  const struct {
    Bytes bytes;
    std::uint64_t expected;
  } cases[] = {
      {{}, 0xEF46DB3751D8E999ULL},
      {{'a', 'b', 'c'}, 0x44BC2CF5AD770999ULL},
      {pattern(37), 0x478890C607390313ULL},
      {pattern(1000), 0x023FD2ED1FF957D5ULL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(digestOf(c.bytes), c.expected) << c.bytes.size() << " bytes";
  }
}

TEST(ByteDigest, GivesTheSameValueHoweverTheBytesArePieced) {
  const Bytes bytes = pattern(1000);
  const std::uint64_t whole = digestOf(bytes);
  // Pieces of 31, 32 and 33 bytes fall just under, on and just over XXH64's 32-byte stripe, so a
  // stripe is built up across calls.
  for (std::size_t piece : {1u, 3u, 31u, 32u, 33u, 594u, 602u}) {
    ByteDigest digest;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      // The last piece is clamped to what is left: with pieces of 602, the second piece is 1000 -
      // 602 = 398 bytes.
      digest.add(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    }
    EXPECT_EQ(digest.value(), whole) << "in pieces of " << piece;
  }
}

TEST(ByteDigest, ChangesWithAnyOneByte) {
  const Bytes bytes = pattern(1000);
  const std::uint64_t whole = digestOf(bytes);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    Bytes changed = bytes;
    // The low bit of each of the 1000 bytes is flipped in turn, and each change must alter the
    // value.
    changed[at] ^= 0x01;
    EXPECT_NE(digestOf(changed), whole) << "byte " << at;
  }
  Bytes longer = bytes;
  longer.push_back(0);
  // An extra zero byte must also change the value, so length counts as well as content.
  EXPECT_NE(digestOf(longer), whole);
}

class DigestedRecordFileTest : public ::testing::Test {
 protected:
  // With 10-byte records, a 50-byte file holds records 1 to 5 exactly, and 56 bytes leave a 6-byte
  // tail.
  static constexpr int kLength = 10;

  std::unique_ptr<RecordFile> open(const Bytes& bytes) {
    dir.writeBytes("file.dat", bytes);
    return files.openRecordFile(dir.file("file.dat"), kLength);
  }

  test::TempDir dir;
  SystemFileSystem files;
};

// However the records were read (some, none, out of order, again), the digest covers every byte
// of the file once, in order, a tail shorter than a record included.
TEST_F(DigestedRecordFileTest, CoversTheWholeFileHoweverItWasRead) {
  const struct {
    const char* what;
    std::size_t size;
    std::vector<std::int32_t> reads;
  } cases[] = {
      {"none read", 50, {}},
      {"the first two", 50, {1, 2}},
      {"all of them", 50, {1, 2, 3, 4, 5}},
      {"skipping ahead and back again", 50, {1, 4, 2, 4}},
      {"with a tail of 6 bytes", 56, {1, 2}},
      {"with a tail of 7 bytes, read byte by byte", 57, {1}},
      {"a tail alone", 7, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = pattern(c.size);
    std::unique_ptr<RecordFile> file = open(bytes);
    DigestedRecordFile digested(*file, kLength);
    Bytes record(kLength);
    for (std::int32_t n : c.reads) {
      digested.read(n, record);
      // Record n is bytes (n-1)*10 up to n*10, so record 4 is bytes 30 to 39.
      EXPECT_EQ(record, Bytes(bytes.begin() + (n - 1) * kLength, bytes.begin() + n * kLength));
    }
    EXPECT_EQ(digested.wholeFileDigest(static_cast<std::int64_t>(c.size)), digestOf(bytes));
    file->close();
  }
}

TEST_F(DigestedRecordFileTest, AFileShorterThanItWasFails) {
  std::unique_ptr<RecordFile> file = open(pattern(40));
  DigestedRecordFile digested(*file, kLength);
  // The file has 40 bytes but 50 are claimed, so the digest must fail on reaching the end early.
  EXPECT_THROW(digested.wholeFileDigest(50), DataError) << "cut short before its end was read";
  Bytes record(kLength);
  digested.read(4, record);
  // Reading record 4 has already reached byte 40, which is past the claimed 30.
  EXPECT_THROW(digested.wholeFileDigest(30), DataError) << "more read than it had";
  file->close();
}

}  // namespace
}  // namespace grt
