#pragma once

// The door's own configuration file, of which this program needs only the two footer captions and
// the list of card categories.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

namespace grt {

// The door's lines are captions, names and settings of its own, a DOS program's text lines far
// shorter than this. A longer line means that the wrong file was named; it is refused rather than
// read whole, which could take any amount of memory.
inline constexpr std::size_t kLongestConfigLine = 256 * 1024;

struct DoorConfig {
  std::string footerLeft;   // line 2, trailing blanks removed
  std::string footerRight;  // line 6, trailing blanks removed
  // Lines 10 onward, blanks removed on both sides; category k (from 1) is categories[k - 1].
  std::vector<std::string> categories;
};

// Reads the configuration and closes it again before returning, on every way out. A file that
// cannot be opened fails with OsError; a file of fewer than nine lines with DataError.
DoorConfig loadDoorConfig(FileSystem& files, const std::string& path);

}  // namespace grt
