#pragma once

// Builders for category files in both layouts, so tests state cards, not hex dumps.

#include <cstdint>
#include <string>
#include <vector>

#include "cards/card_records.h"

namespace grt::test {

using Bytes = std::vector<std::uint8_t>;

// A card whose body is blank but for text at the start of text1.
OldCardRecord oldCard(std::int16_t status, const std::string& text);

// An old-layout file: a header counting `count` (the rest of it blank), then the cards.
Bytes oldCategoryFile(std::int16_t count, const std::vector<OldCardRecord>& cards);

// A card of the 602-byte layout, its body blank but for text at the start of text1.
NewCardRecord newCard(std::int16_t status, double dateCode, const std::string& text);

// A file in the 602-byte layout as the door may leave it: a header counting `count` (a zero date
// code, the rest blank), then the cards, whatever their status.
Bytes newCategoryFile(std::int16_t count, const std::vector<NewCardRecord>& cards);

// A file exactly as the conversion writes it, for the given cards and date codes.
Bytes convertedCategoryFile(const std::vector<NewCardRecord>& cards);

// The records of a converted file's bytes (the header first).
std::vector<NewCardRecord> newRecords(const Bytes& file);
// The records of an old-layout file's bytes (the header first).
std::vector<OldCardRecord> oldRecords(const Bytes& file);

}  // namespace grt::test
