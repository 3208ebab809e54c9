#pragma once

// The converter's own output for a category file, for tests that check a conversion against its
// backup: what the program really writes, not a second idea of it.

#include "cards/card_stamps.h"
#include "cards/category_scan.h"
#include "platform/clock.h"
#include "support/card_fixtures.h"

namespace grt::test {

// Converts a copy of `oldFile` (an old-layout category file) with the real conversion in a
// directory of its own, stamping the cards from `clock`, and returns the converted file's bytes.
Bytes realConversion(const Bytes& oldFile, Clock& clock);

// The same for the way back: `convertedFile`, a file in the 602-byte layout, as the downgrade
// writes it in the old layout.
Bytes realDowngrade(const Bytes& convertedFile);

}  // namespace grt::test
