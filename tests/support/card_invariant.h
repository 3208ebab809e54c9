#pragma once

// A card database directory as tests compare it, and the promise the program makes about it,
// checked after a failure, an interruption or a kill: every category file holds either its old
// bytes or its whole conversion, and nothing else changed but a leftover temporary file.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "support/card_fixtures.h"

namespace grt::test {

// One directory entry: a regular file by its bytes, a link by its target (never followed), and
// every entry by its permission bits.
struct EntryState {
  enum class Kind { kFile, kLink, kDirectory, kOther } kind = Kind::kOther;
  Bytes bytes;             // kFile only
  std::string linkTarget;  // kLink only
  std::uint32_t permissions = 0;
  bool operator==(const EntryState&) const = default;
};

// Every entry of a directory by name, not descending into subdirectories.
using DirectoryState = std::map<std::string, EntryState>;

DirectoryState readDirectoryState(const std::filesystem::path& directory);

// What differs between two states, one line per entry; empty when they are the same.
std::string differences(const DirectoryState& before, const DirectoryState& after);

// True when the card records' date codes of a file in the 602-byte layout rise strictly in card
// order.
bool dateCodesRise(const Bytes& convertedFile);

// True when `converted` is `reference`, a file in the 602-byte layout, byte for byte but for the
// eight date-code bytes of each card record, and those date codes rise in card order.
bool sameConversion(const Bytes& converted, const Bytes& reference);

// `before` is the directory before the run, `converted` the directory after an uninterrupted run
// of the same database. Each returns an empty text when the state holds, else what is wrong.
//
// After a stop: every file is as before or, when the run changes it, as converted (date codes
// aside); only "grtbook.tmp" and the stopped run's lock file "grtbook.lck" may be new.
std::string checkStoppedRun(const DirectoryState& before, const DirectoryState& converted,
                            const DirectoryState& now);
// After a run that finished: everything as converted (date codes aside), no temporary file.
std::string checkFinishedRun(const DirectoryState& converted, const DirectoryState& now);

}  // namespace grt::test
