#pragma once

// Replaces one category file with a new one written beside it, so that the category's name always
// holds either the whole old file or the whole new one. What the new file holds is the caller's:
// the conversion and its undoing share everything else. What the replacement needs of the file
// and its directory is asked here too, by the scan, before anything is shown.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cards/category_scan.h"
#include "cards/temporary_file.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace grt {

// Whether this run can replace the category file the scan read, as replaceCategory does it: create
// its temporary file beside it (after removing one a stopped run left, and under another name than
// the file's own), give that file the old one's owner and extended attributes, and rename it over
// the file, which neither the file's inode flags nor its directory's may forbid. `file` is the
// category file as the scan opened it; it is closed here once its attributes and flags are read.
// Throws DataError naming the file and what to do, or OsError.
// What requireReplaceable asks of the category's directory rather than of its file, asked once
// for all the categories a scan finds in that directory: whether this user may create files in it,
// and its flags.
struct DirectoryFacts {
  std::optional<bool> canCreateFiles;
  std::optional<FileFlags> flags;
};

void requireReplaceable(FileSystem& files, const CategoryStatus& category,
                        std::unique_ptr<RecordFile> file, DirectoryFacts& directoryFacts);

// The scan's refusal of a category whose directory refuses this user the file `entry`, which
// the conversion needs there (its temporary file, or the run's lock file).
DataError cannotCreateFilesError(const CategoryStatus& category, const std::string& entry);

// Writes every record of the new file from the old one. `category` is the file as it was examined
// just before: its header's count is what the file holds now.
using RecordWriter =
    std::function<void(RecordFile& input, RecordFile& output, const CategoryStatus& category)>;

// Replaces the category the scan found when it is still in the layout its direction converts from;
// a category found in the other layout is left as it is. Three steps: the file is checked again
// (checkAgain), so that a card the door took after the scan is carried over too; the new file, in
// the layout the direction writes, is written as a TemporaryFile in the directory the scan opened;
// and that file is committed over the category file. On failure the category file is untouched
// and this replacement's temporary file is gone, except for ReplacedButNotSynced.
void replaceCategory(FileSystem& files, const CategoryStatus& scanned,
                     const RecordWriter& writeRecords);

}  // namespace grt
