#pragma once

// Checks of a card database directory as a whole: what it held before a run, and whether each
// category file is its old self or a complete conversion.

#include <filesystem>
#include <map>
#include <string>

#include "support/card_fixtures.h"

namespace grt::test {

// One directory entry as a test compares it: a regular file by its bytes, a link by its target.
struct EntryImage {
  enum class Kind { kFile, kLink, kDirectory, kOther } kind = Kind::kOther;
  Bytes bytes;             // kFile only
  std::string linkTarget;  // kLink only
  bool operator==(const EntryImage&) const = default;
};

using DirectoryImage = std::map<std::string, EntryImage>;

// Every entry of the directory (not descending into subdirectories), links not followed.
DirectoryImage imageOf(const std::filesystem::path& directory);

// What differs between two images, one line per entry; empty when they are the same.
std::string differences(const DirectoryImage& before, const DirectoryImage& after);

// True when `actual` is `reference` byte for byte except for the eight date-code bytes of each card
// record (every record behind the header) of a file in the 602-byte layout.
bool sameApartFromDateCodes(const Bytes& actual, const Bytes& reference);

// True when the card records' date codes rise strictly in card order.
bool dateCodesRise(const Bytes& convertedFile);

}  // namespace grt::test
