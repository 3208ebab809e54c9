#pragma once

// Rewrites one category file from the 594-byte layout to the 602-byte layout, stamping each
// active card with the moment of its conversion.

#include <cstdint>
#include <string>

#include "cards/card_stamps.h"
#include "cards/category_scan.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace grt {

inline constexpr const char* kTempFileName = "grtbook.tmp";

// The category file already holds its conversion, but the directory could not be synced after the
// rename, so the replacement may not yet survive a crash. It is the directory's error.
class ReplacedButNotSynced : public OsError {
 public:
  explicit ReplacedButNotSynced(const OsError& error) : OsError(error) {}
};

// The path of the temporary file beside a category file in `directory`.
std::string tempFilePath(const std::string& directory);

// Converts the category the scan found. The file is examined again first, with the scan's checks,
// so that a card the door took after the scan is carried over too; a file that no longer passes
// them stops the conversion with the scan's message. The new file is built under kTempFileName in
// the file's own directory and renamed over the file, so the category's name always holds either
// the whole old file or the whole new one. Each card's code comes from `stamps`, which the whole
// run shares. Just before the rename the category file must still
// be the file that was read, unchanged, and the temporary file still the one this conversion
// wrote; if not, DataError. On failure the category file is untouched and this conversion's
// temporary file is gone, except for ReplacedButNotSynced.
void convertCategory(FileSystem& files, CardStamps& stamps, const CategoryStatus& scanned);

}  // namespace grt
