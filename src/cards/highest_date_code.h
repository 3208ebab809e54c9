#pragma once

// The latest date code a database already holds, so that a run's codes can come after it.

#include <optional>

#include "cards/category_scan.h"
#include "cards/date_code.h"

namespace grt {

// The highest code among the active cards of the categories the scan found in the new layout (a
// run stopped earlier, files door 1.4 wrote), compared as the door sorts them: as numbers. Codes
// that are no date are passed over. nullopt when no such card holds one.
std::optional<DateCodeParts> highestDateCode(const ScanResult& scan);

}  // namespace grt
