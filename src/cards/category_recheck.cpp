/*
 * Checks a scanned category again and takes fresh looks at its file. checkAgain confirms that the
 * name and its directory still lead where the scan found them, then scans again. lookAt and
 * lookAfresh gather the header bytes, file attributes and whole-file digest that FreshLook
 * compares between the conversion's read and the final look.
 */
#include "cards/category_recheck.h"

#include <memory>

namespace grt {

std::string stopTheDoor(Direction direction) {
  return std::string("stop the door on every node and run ") + programName(direction) + " again";
}

CategoryStatus checkAgain(FileSystem& files, const CategoryStatus& scanned) {
  const CategoryName name = findCategory(files, scanned.number);
  if (name.path != scanned.path) {
    throw DataError(scanned.fileName, "now leads to '" + name.path + "' instead of '" +
                                          scanned.path + "'; " + stopTheDoor(scanned.direction));
  }
  // The same path now names a different directory: the one the scan opened was moved or replaced.
  if (files.examine(scanned.directoryPath).identity != scanned.directory->info().identity) {
    throw DataError(scanned.fileName, "now leads to another directory named '" +
                                          scanned.directoryPath + "' than the one it led to; " +
                                          stopTheDoor(scanned.direction));
  }
  // The scan runs in the directory the first scan opened, not in one found by a new lookup.
  return scanCategoryIn(files, scanned.number, name, scanned.directory, scanned.direction);
}

DataError changedWhileConverting(const CategoryStatus& category) {
  return DataError(category.fileName,
                   "changed while it was being converted and is left as it is now; " +
                       stopTheDoor(category.direction));
}

FreshLook lookAt(DigestedRecordFile& file, int recordLength) {
  FreshLook look;
  look.firstRecord.resize(static_cast<std::size_t>(recordLength));
  // Record 1 is the header, whose status holds the active count.
  file.read(1, look.firstRecord);
  look.info = file.info();
  return look;
}

FreshLook lookAfresh(Directory& directory, const std::string& entry, int recordLength) {
  try {
    std::unique_ptr<RecordFile> file = directory.openRecordFile(entry, recordLength);
    DigestedRecordFile digested(*file, recordLength);
    FreshLook look = lookAt(digested, recordLength);
    // The digest covers info.size bytes, the length the open file reported.
    look.digest = digested.wholeFileDigest(look.info.size);
    file->close();
    // The name's own attributes too: the open file is the one the name leads to only if both
    // agree.
    if (!sameContentsAsBefore(look.info, directory.examine(entry))) return {};
    return look;
  } catch (const DataError&) {
    return {};  // cut short or no longer a regular file: changed. A failure of the system is its
                // own.
  }
}

}  // namespace grt
