#pragma once

// What a category file's conversion writes, both ways, from the records of the file it replaces.
// The two copies share one rule of which cards are carried: the ones the door shows, the first
// `count` records behind the header whose status is 1, in their order. Records with another status
// are dropped, and so are active cards behind the counted ones, which the door does not show.
//
// - Forward (grtbook-upgrade): 594-byte records become 602-byte records. The new header has the
//   count, a date code of eight zero bytes and blank text; each card keeps its status and its
//   CardBody byte for byte, behind the date code of the moment it is converted.
// - Back (grtbook-downgrade): 602-byte records of door 1.4, read as card_layouts.h reads them,
//   become the 594-byte records of door 1.3. The old header has the count, its other 592 bytes
//   blanks; each card keeps its status and its CardBody byte for byte. The date code is dropped,
//   so no clock is needed.

#include <cstdint>

#include "cards/card_progress.h"
#include "cards/card_stamps.h"
#include "platform/files.h"

namespace grt {

// Writes the new layout's header counting activeCount cards, then the first activeCount cards of
// `input` (594-byte records) whose status is 1, in order, each stamped with the next code of
// `stamps` as it is written, telling `written` after each.
void copyCardsForward(RecordFile& input, RecordFile& output, std::int32_t activeCount,
                      CardStamps& stamps, const CardWritten& written = {});

// Writes the old layout's header counting activeCount cards, then the first activeCount cards of
// `input` (602-byte records) whose status is 1, in order, each without its date code, telling
// `written` after each.
void copyCardsBack(RecordFile& input, RecordFile& output, std::int32_t activeCount,
                   const CardWritten& written = {});

}  // namespace grt
