#pragma once

// What grtbook-inspect shows of a category file: the layout the scan recognises in it (or why the
// scan would refuse it), its header count, and one line per record. Nothing is ever written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace grt {

struct Inspection {
  bool valid = false;  // the scan would accept the file as it is
  // The header's count, for a valid file in the old layout: the cards a conversion would stamp.
  std::optional<std::int32_t> oldActiveCount;
  // Active cards of a valid old file behind those its header counts: the door does not show them
  // and the conversion does not carry them.
  std::int32_t uncountedCards = 0;
  std::vector<std::string> lines;  // the report, without line ends
};

// Reports on one file. Card text goes through the code page 437 translation, in UTF-8 or in the
// ASCII fallback; no line ever holds a control byte.
Inspection inspectCategoryFile(FileSystem& files, const std::string& fileName, bool utf8);

}  // namespace grt
