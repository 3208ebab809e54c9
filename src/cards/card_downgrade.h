#pragma once

// The way back: how a category file in the 602-byte layout of door 1.4 becomes a file in the
// 594-byte layout of door 1.3 again. Every rule of the downgrade is here; the scan, the
// replacement of the file and the run are the same as the upgrade's.
//
// - A file is read back when it is whole 602-byte records, at least the header, and the header
//   counts no fewer than zero cards.
// - Its cards are the records behind the header whose status is 1, all of them, in order; cards
//   with another status are dropped, whatever the header counts.
// - The old file is a header whose status counts the cards carried and whose other 592 bytes are
//   blanks, then each card's status and its CardBody byte for byte. The date code is dropped, so
//   no clock is needed.

#include <cstdint>
#include <optional>
#include <string>

#include "cards/card_progress.h"
#include "cards/category_scan.h"
#include "platform/files.h"

namespace grt {

struct NewLayoutCheck {
  std::int32_t activeCount = 0;        // the cards the downgrade carries
  std::optional<std::string> problem;  // why the file cannot be read in the new layout
};

// Reads a file of `size` bytes as 602-byte records and counts the cards it would carry back.
NewLayoutCheck checkNewLayout(RecordFile& file, std::int64_t size);

// Writes the old layout's header counting activeCount cards, then the first activeCount cards
// of `input` (602-byte records) whose status is 1, in order, each without its date code, telling
// `written` after each.
void copyCardsBack(RecordFile& input, RecordFile& output, std::int32_t activeCount,
                   const CardWritten& written = {});

// Converts the category the scan found back to the old layout, through replaceCategory, with the
// upgrade's guarantees. A category already in the old layout is left as it is.
void convertCategoryBack(FileSystem& files, const CategoryStatus& scanned,
                         const CardWritten& written = {});

}  // namespace grt
