#pragma once

// The promise the program makes about its directory, checked after a failure, an interruption or
// a kill: every category file holds either its old bytes or its whole conversion, and nothing else
// changed but a leftover temporary file.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace grt::test {

struct FileState {
  std::vector<std::uint8_t> bytes;
  std::uint32_t permissions = 0;
  bool operator==(const FileState&) const = default;
};

// Every entry of a directory by name (regular files; the target's bytes for a symbolic link).
using DirectoryState = std::map<std::string, FileState>;

DirectoryState readDirectoryState(const std::filesystem::path& directory);

// True when `converted` is `reference`, a converted file, but for the date codes of its card
// records, and those date codes rise in card order.
bool sameConversion(const std::vector<std::uint8_t>& converted,
                    const std::vector<std::uint8_t>& reference);

// `before` is the directory before the run, `converted` the directory after an uninterrupted run
// of the same database. Each returns an empty text when the state holds, else what is wrong.
//
// After a stop: every file is as before or, when the run changes it, as converted (date codes
// aside); only "grtbook.tmp" may be new.
std::string checkStoppedRun(const DirectoryState& before, const DirectoryState& converted,
                            const DirectoryState& now);
// After a run that finished: everything as converted (date codes aside), no temporary file.
std::string checkFinishedRun(const DirectoryState& converted, const DirectoryState& now);

}  // namespace grt::test
