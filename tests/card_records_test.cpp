/*
 * Checks the byte layout of card records: category file names, the card fields that tile the body,
 * and the images of headers, new cards and old cards. New images are a two-byte status, an
 * eight-byte little-endian double date code, then the body; old images drop the date code, so the
 * same body bytes move from offset 2 to offset 10.
 */
#include "cards/card_records.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace grt {
namespace {

// Lets expected images be written as brace lists of int literals.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  return std::vector<std::uint8_t>(values.begin(), values.end());
}

TEST(CategoryFileName, IsCatNumberDat) {
  EXPECT_EQ(categoryFileName(1), "cat1.dat");
  EXPECT_EQ(categoryFileName(3), "cat3.dat");
  EXPECT_EQ(categoryFileName(12), "cat12.dat");
  EXPECT_EQ(categoryFileName(30), "cat30.dat");
}

TEST(CardFields, CoverTheBodyWithoutGapOrOverlap) {
  int next = 0;
  // Each field must start exactly where the previous one ended, so the widths add up to the body
  // length.
  for (const CardField& field : kCardFields) {
    EXPECT_EQ(field.offset, next) << field.name;
    next += field.width;
  }
  EXPECT_EQ(next, kCardBodyLength);
}

TEST(HeaderRecord, NewHeaderOfFiveCardsIsCountZeroDateAndBlanks) {
  NewRecordImage image = HeaderRecord{5}.encodeNew();
  // 602 is 2 status bytes, 8 date bytes and a 592-byte body (body byte 591 lands at image byte 601
  // below).
  ASSERT_EQ(image.size(), 602u);
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 10),
            bytes({0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Everything after the count and the zero date is blank 0x20.
  for (std::size_t i = 10; i < image.size(); ++i) ASSERT_EQ(image[i], 0x20) << "byte " << i;
  EXPECT_TRUE(HeaderRecord::isNewHeader(image));
}

TEST(NewCardRecord, ImageIsStatusThenLittleEndianDoubleThenBody) {
  NewCardRecord card{1, 900310140509.0, CardBody::blank()};
  card.body.bytes[0] = 'A';
  card.body.bytes[591] = 'Z';
  NewRecordImage image = card.encode();

  // 900310140509 as an IEEE 754 double, least significant byte first.
  std::vector<std::uint8_t> expected =
      bytes({0x01, 0x00, 0x00, 0xA0, 0xCB, 0x50, 0xD5, 0x33, 0x6A, 0x42});
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 10), expected);
  EXPECT_EQ(image[10], 'A');
  EXPECT_EQ(image[601], 'Z');
  EXPECT_FALSE(HeaderRecord::isNewHeader(image));

  NewCardRecord back = NewCardRecord::decode(image);
  EXPECT_EQ(back.status, 1);
  EXPECT_EQ(back.dateCode, 900310140509.0);
  EXPECT_EQ(back.body.bytes, card.body.bytes);
}

TEST(OldCardRecord, StatusIsSignedLittleEndian) {
  OldCardRecord card{-1, CardBody::blank()};
  OldRecordImage image = card.encode();
  EXPECT_EQ(image[0], 0xFF);
  EXPECT_EQ(image[1], 0xFF);
  EXPECT_EQ(OldCardRecord::decode(image).status, -1);

  // Low byte first: 0x02 then 0x01 reads as 0x0102, that is 258.
  image[0] = 0x02;
  image[1] = 0x01;
  EXPECT_EQ(OldCardRecord::decode(image).status, 0x0102);
}

TEST(CardBody, EveryByteValueMovesFromOffsetTwoToOffsetTen) {
  OldRecordImage old{};
  // The counter wraps at 256 in uint8_t, so each byte value appears several times.
  std::iota(old.begin(), old.end(), 0);  // every byte value, several times over
  OldCardRecord card = OldCardRecord::decode(old);
  NewRecordImage converted = NewCardRecord{1, 0.0, card.body}.encode();
  for (int i = 0; i < kCardBodyLength; ++i) ASSERT_EQ(converted[10 + i], old[2 + i]) << i;
}

}  // namespace
}  // namespace grt
