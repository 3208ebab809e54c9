#pragma once

// A clock behind the database's codes (a stopped run's, a clock set back, the autumn change, a
// machine without a clock battery) is said before anything is drawn or asked: with --backdate
// every new code would lie after the clock.

#include <string>
#include <vector>

#include "cards/date_code.h"
#include "cards/highest_date_code.h"

namespace grt {

// Throws a std::runtime_error, exit status 1 as any refusal of the scan, when `codes` holds a
// believed code after `clock`: the message gives that code, the file that holds it, the clock's
// reading and the two ways on, and says that no file was changed.
void refuseBackdateBehindFiles(const DatabaseCodes& codes, const DateCodeParts& clock);

// The lines the run says on standard error after its screens about the cards whose codes it
// passed over: one for each, up to a few, then how many more there are.
std::vector<std::string> passedOverNotes(const DatabaseCodes& codes, const DateCodeParts& clock);

}  // namespace grt
