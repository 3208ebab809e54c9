#pragma once

// Replaces one category file with a new one written beside it, so that the category's name always
// holds either the whole old file or the whole new one. What the new file holds is the caller's:
// the conversion and its undoing share everything else.

#include <functional>
#include <string>

#include "cards/category_scan.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace grt {

inline constexpr const char* kTempFileName = "grtbook.tmp";

// The category file already holds its replacement, but the directory could not be synced after the
// rename, so the replacement may not yet survive a crash. It is the directory's error.
class ReplacedButNotSynced : public OsError {
 public:
  explicit ReplacedButNotSynced(const OsError& error) : OsError(error) {}
};

// Writes every record of the new file from the old one. `category` is the file as it was examined
// just before: its header's count is what the file holds now.
using RecordWriter =
    std::function<void(RecordFile& input, RecordFile& output, const CategoryStatus& category)>;

// Replaces the category the scan found when it still has layout `from`; a category found in any
// other layout is left as it is. The file is examined again first, with the scan's checks, so that
// a card the door took after the scan is carried over too; a file that no longer passes them, or
// whose name now leads elsewhere, stops the replacement with the scan's message. Everything is
// done in the directory the scan opened (scanned.folder), whatever happened to the names leading
// to it since. The new file, of `newRecordLength`-byte records with the old file's owner,
// extended attributes and permissions, is built under kTempFileName there and renamed over the
// file. Just before the rename the category file must still be the file that was
// read, unchanged, and the temporary file still the one this replacement wrote; if not, DataError.
// On failure the category file is untouched and this replacement's temporary file is gone, except
// for ReplacedButNotSynced.
void replaceCategory(FileSystem& files, const CategoryStatus& scanned, CategoryLayout from,
                     int newRecordLength, const RecordWriter& writeRecords);

}  // namespace grt
