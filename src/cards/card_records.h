#pragma once

// The category files of the card database: their names and their two record layouts, handled as
// explicit little-endian byte images.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace grt {

inline constexpr int kOldRecordLength = 594;  // the door up to version 1.3
inline constexpr int kNewRecordLength = 602;  // version 1.4: a date code behind the status
inline constexpr int kCardBodyLength = 592;
inline constexpr int kMaxCategories = 30;
inline constexpr std::uint8_t kBlank = 0x20;

// One fixed-width text field of a card: no length byte, no terminator.
struct CardField {
  const char* name;
  int width;
  int offset;  // from the start of CardBody
};

// The thirteen text fields of CardBody, in file order. Every byte of the body belongs to one.
inline constexpr std::array<CardField, 13> kCardFields{{
    {"text1", 20, 0},
    {"text2", 20, 20},
    {"text3", 20, 40},
    {"text4", 60, 60},
    {"text5", 50, 120},
    {"text6", 50, 170},
    {"text7", 35, 220},
    {"text8", 35, 255},
    {"text9", 14, 290},
    {"line1", 72, 304},
    {"line2", 72, 376},
    {"line3", 72, 448},
    {"line4", 72, 520},
}};

// The card's text, carried byte for byte and never interpreted.
struct CardBody {
  std::array<std::uint8_t, kCardBodyLength> bytes{};

  static CardBody blank();
  std::span<std::uint8_t> field(int index);
  std::span<const std::uint8_t> field(int index) const;
};

using OldRecordImage = std::array<std::uint8_t, kOldRecordLength>;
using NewRecordImage = std::array<std::uint8_t, kNewRecordLength>;

// The door's layout up to version 1.3: status at 0, the body at 2.
struct OldCardRecord {
  std::int16_t status = 0;
  CardBody body;

  static OldCardRecord decode(std::span<const std::uint8_t, kOldRecordLength> image);
  OldRecordImage encode() const;
};

// Version 1.4's layout: status at 0, dateCode at 2, the body at 10.
struct NewCardRecord {
  std::int16_t status = 0;
  double dateCode = 0;
  CardBody body;

  static NewCardRecord decode(std::span<const std::uint8_t, kNewRecordLength> image);
  NewRecordImage encode() const;
};

// Record 1 of a category file: its status counts the file's active cards. In the new layout the
// rest of it is a zero date code and blank text.
struct HeaderRecord {
  std::int16_t activeCount = 0;

  NewRecordImage encodeNew() const;
  // The old layout's header, as the way back writes it: the count, then 592 blanks.
  OldRecordImage encodeOld() const;
  // True when the image is exactly a header that this program writes.
  static bool isNewHeader(std::span<const std::uint8_t, kNewRecordLength> image);
  // True when the image's date code is eight zero bytes, as every new layout's header has it.
  static bool hasZeroDateCode(std::span<const std::uint8_t, kNewRecordLength> image);
};

inline constexpr std::int16_t kActiveStatus = 1;

// Why a file of `size` bytes is not a whole number of recordLength-byte records, at least one;
// nullopt when it is.
std::optional<std::string> wholeRecordsProblem(std::int64_t size, int recordLength);

// Why a header's count cannot be a number of cards; nullopt when it can.
std::optional<std::string> headerCountProblem(std::int16_t count);

std::int16_t decodeStatus(std::span<const std::uint8_t> image);

// "cat" k ".dat": category 3 lives in cat3.dat.
std::string categoryFileName(int k);

}  // namespace grt
