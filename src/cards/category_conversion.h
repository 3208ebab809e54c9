#pragma once

// Converts one category file in the run's direction: up from the 594-byte layout to the 602-byte
// layout, stamping each active card with the moment of its conversion, or back down again.

#include <cstdint>
#include <string>

#include "cards/card_progress.h"
#include "cards/card_stamps.h"
#include "cards/category_replacement.h"
#include "cards/category_scan.h"
#include "platform/files.h"

namespace grt {

// Converts the category the scan found in scanned.direction, through replaceCategory: the new file
// holds the header and the first activeCount active cards of the file as it is then, as
// card_copies.h writes them; upgraded, each card is stamped as it is written with the next code of
// `stamps`, which the whole run shares (the way back reads no clock). A category already in the
// layout the run writes is left as it is. `written` is told after each card.
void convertCategory(FileSystem& files, CardStamps& stamps, const CategoryStatus& scanned,
                     const CardWritten& written = {});

}  // namespace grt
