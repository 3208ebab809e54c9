#pragma once

// grtbook-inspect --compare, one pair of category files: the proof that the second is exactly
// what the conversion made of the first, each file as it was read once.

#include <string>

#include "cards/direction.h"
#include "inspect/compared_file.h"

namespace grt {

// The verdict on one category file: carried, or the first difference found.
struct FileCheck {
  bool carried = false;
  std::string line;  // "cat1.dat: all 12 cards carried", without a line end
};

// The line on a file: its name, then what was found, without a control byte.
FileCheck verdictOn(const std::string& name, bool carried, const std::string& text);

// Proves that `to` is what the conversion in `direction` made of `from`, and names `to` in the
// line. A `from` in the layout the conversion converts from must be carried card for card: `to`
// holds a header as the conversion writes it, counting the cards from's header counts, then
// those first active cards of `from` in their order, each active with its text byte for byte
// (on the way up each with a valid date code, the codes rising), and nothing else; its line says
// too how many active cards `from` holds behind its header's count. A `from` already in the
// layout the conversion writes was left as it was: `to` must be the same file byte for byte,
// every record, date codes and records made inactive included. A `to` that is missing, cut short
// or unreadable never passes.
FileCheck provePair(const ComparedFile& from, const ComparedFile& to, Direction direction);

}  // namespace grt
