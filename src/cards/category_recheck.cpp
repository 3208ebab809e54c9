#include "cards/category_recheck.h"

#include <memory>

#include "platform/errors.h"

namespace grt {

FreshLook lookAt(RecordFile& file, int recordLength) {
  FreshLook look;
  look.firstRecord.resize(static_cast<std::size_t>(recordLength));
  file.read(1, look.firstRecord);
  look.info = file.info();
  return look;
}

FreshLook lookAfresh(Directory& folder, const std::string& entry, int recordLength) {
  try {
    std::unique_ptr<RecordFile> file = folder.openRecordFile(entry, recordLength);
    FreshLook look = lookAt(*file, recordLength);
    file->close();
    // The name's own attributes too: the open file is the one the name leads to only if both
    // agree.
    if (!sameContentsAsBefore(look.info, folder.examine(entry))) return {};
    return look;
  } catch (const DataError&) {
    return {};  // cut short or no longer a regular file: changed. A failure of the system is its
                // own.
  }
}

}  // namespace grt
