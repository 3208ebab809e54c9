#pragma once

// What of a category file no cache can hide: its first record (the header, with its count) read
// through an open of its own, and its length and last change as the file system gives them when
// asked afresh. On a network share a size and a time may come from what this machine saw seconds
// ago, while the door on another node has since taken a card and raised the count.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace grt {

struct FreshLook {
  std::vector<std::uint8_t> firstRecord;
  FileInfo info;
  bool operator==(const FreshLook& other) const {
    return firstRecord == other.firstRecord && sameContentsAsBefore(info, other.info);
  }
};

// The look of a file already open for reading.
FreshLook lookAt(RecordFile& file, int recordLength);

// The entry of `folder` opened anew. A file that holds no whole first record, is no longer a
// regular file, or is not the file its name now leads to gives an empty look, which no file
// matches; a failure of the system (the file gone, a read error) is thrown as OsError.
FreshLook lookAfresh(Directory& folder, const std::string& entry, int recordLength);

}  // namespace grt
