#pragma once

// Rewrites one category file from the 594-byte layout to the 602-byte layout, stamping each
// active card with the moment of its conversion.

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/os_error.h"

namespace grt {

inline constexpr const char* kTempFileName = "grtbook.tmp";

// Waits for the clock's next second and returns the reading that shows it: the date and the time
// of that one instant.
ClockReading waitForNextSecond(Clock& clock);

// The number whose twelve digits are YYMMDDhhmmss, from "MM-DD-YYYY" and "HH:MM:SS".
double makeDateCode(const std::string& dateText, const std::string& timeText);

// The category file already holds its conversion, but the directory could not be synced after the
// rename, so the replacement may not yet survive a crash. It is the directory's error.
class ReplacedButNotSynced : public OsError {
 public:
  explicit ReplacedButNotSynced(const OsError& error) : OsError(error) {}
};

// Converts category k, whose header counted activeCount cards when it was scanned. The new file
// is built under kTempFileName and renamed over the category file, so the category's name always
// holds either the whole old file or the whole new one. On failure the category file is
// untouched and the temporary file is gone, except for ReplacedButNotSynced.
void convertCategory(FileSystem& files, Clock& clock, int k, std::int32_t activeCount);

}  // namespace grt
