#pragma once

// The way back: how a category file in the 602-byte layout of door 1.4 becomes a file in the
// 594-byte layout of door 1.3 again. Every rule of the downgrade is here; the scan, the
// replacement of the file and the run are the same as the upgrade's.
//
// - A file is read back when it is in the new layout as card_layouts.h reads it, the same reading
//   the upgrade and the inspector use.
// - Its cards are the ones the door shows: the first `count` records behind the header whose
//   status is 1, in order, as the upgrade carries them. Records with another status are dropped,
//   and so are active cards behind the counted ones, which the door does not show.
// - The old file is a header with the same count, its other 592 bytes blanks, then each card's
//   status and its CardBody byte for byte. The date code is dropped, so no clock is needed.

#include <cstdint>

#include "cards/card_progress.h"
#include "cards/category_scan.h"
#include "platform/files.h"

namespace grt {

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
