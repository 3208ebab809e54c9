#pragma once

// A category file checked again after the scan: when its conversion starts, since the door may
// have taken or dropped a card while the prompt waited, and just before the rename, since it may
// have written while the conversion read. The last look is at what no cache can hide: the whole
// file read through an open of its own, its first record (the header, with its count) and a digest
// of every byte, and its length and last change as the file system gives them when asked afresh.
// On a network share a size and a time may come from what this machine saw seconds ago, while the
// door on another node has since taken a card and raised the count; and a share that keeps whole
// seconds leaves both as they were when the door edits a card in place within the second.

#include <cstdint>
#include <string>
#include <vector>

#include "cards/category_scan.h"
#include "cards/record_digest.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace grt {

// The category the scan found, scanned again as it is now, in the directory the scan opened: what
// counts is what the file holds now, checked as the scan checked it. Its name must still lead to
// the same path, and that path to the directory the scan opened; if not, or if the file no longer
// passes the scan's checks, throws DataError with the scan's message.
CategoryStatus checkAgain(FileSystem& files, const CategoryStatus& scanned);

// What to do when a category's file or directory changed under the run: the advice every such
// message ends with, in the run's own program's name.
std::string stopTheDoor(Direction direction);

// The error of a category file that changed while it was being converted.
DataError changedWhileConverting(const CategoryStatus& category);

struct FreshLook {
  std::vector<std::uint8_t> firstRecord;
  FileInfo info;
  std::uint64_t digest = 0;  // of every byte of the file (DigestedRecordFile::wholeFileDigest)
  bool operator==(const FreshLook& other) const {
    return firstRecord == other.firstRecord && sameContentsAsBefore(info, other.info) &&
           digest == other.digest;
  }
};

// The look of a file already open for reading, but for its digest, which is the caller's to take
// once it has read what it reads through `file`.
FreshLook lookAt(DigestedRecordFile& file, int recordLength);

// The entry of `directory` opened anew and read whole. A file that holds no whole first record,
// is no longer a regular file, is cut short while it is read, or is not the file its name now
// leads to gives an empty look, which no file matches; a failure of the system (the file gone, a
// read error) is thrown as OsError.
FreshLook lookAfresh(Directory& directory, const std::string& entry, int recordLength);

}  // namespace grt
