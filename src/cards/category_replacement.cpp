#include "cards/category_replacement.h"

#include <memory>
#include <optional>

#include "cards/card_records.h"
#include "cards/category_recheck.h"
#include "platform/paths.h"

namespace grt {

namespace {

void closeQuietly(std::unique_ptr<RecordFile>& file) {
  if (!file) return;
  try {
    file->close();
  } catch (const OsError&) {
    // Already failing: the first error is the one worth reporting.
  }
  file.reset();
}

// Removes the temporary file only while it is still the one this replacement created: a file that
// took its name since belongs to someone else. Without its identity (examining the new file
// failed an instant after it was created) the name is taken to be ours.
void removeIfOurs(Directory& folder, const std::optional<FileIdentity>& written) {
  try {
    if (folder.exists(kTempFileName) &&
        (!written || folder.examine(kTempFileName).identity == *written)) {
      folder.remove(kTempFileName);
    }
  } catch (const OsError&) {
    // The run reports the first failure; a leftover temporary file is removed by the next run.
  }
}

std::string stopTheDoor(Direction direction) {
  return std::string("stop the door on every node and run ") + programName(direction) + " again";
}

DataError changedWhileConverting(const CategoryStatus& category) {
  return DataError(category.fileName,
                   "changed while it was being converted and is left as it is now; " +
                       stopTheDoor(category.direction));
}

int recordLengthOf(CategoryLayout layout) {
  return layout == CategoryLayout::kOld ? kOldRecordLength : kNewRecordLength;
}

}  // namespace

void replaceCategory(FileSystem& files, const CategoryStatus& scanned, CategoryLayout from,
                     int newRecordLength, const RecordWriter& writeRecords) {
  Directory& folder = *scanned.folder;
  const std::string entry = entryOf(scanned.path);
  const std::string tempPath = folder.nameOf(kTempFileName);
  std::unique_ptr<RecordFile> input;
  std::unique_ptr<RecordFile> output;
  bool ownsTemp = false;  // the temporary file in folder is the one this replacement created
  std::optional<FileIdentity> written;
  try {
    // The door may have taken or dropped a card since the scan: what counts is what the file
    // holds now, checked as the scan checked it, in the directory the scan saw.
    const CategoryName name = findCategory(files, scanned.number);
    if (name.path != scanned.path) {
      throw DataError(scanned.fileName, "now leads to '" + name.path + "' instead of '" +
                                            scanned.path + "'; " + stopTheDoor(scanned.direction));
    }
    if (files.examine(scanned.directory).identity != folder.info().identity) {
      throw DataError(scanned.fileName, "now leads to another directory named '" +
                                            scanned.directory + "' than the one it led to; " +
                                            stopTheDoor(scanned.direction));
    }
    const CategoryStatus category =
        examineCategoryIn(files, scanned.number, name, scanned.folder, scanned.direction);
    if (category.layout != from) return;

    // A temporary file found here is left by a run that was stopped: every run holds the
    // directory's lock, so no other run is writing it, and the checks above found it a file
    // this user may remove. It is never reused: its old tail would survive behind the new
    // records.
    if (folder.exists(kTempFileName)) folder.remove(kTempFileName);

    input = folder.openRecordFile(entry, recordLengthOf(from));
    const FileInfo read = input->info();
    if (!sameContentsAsBefore(category.info, read)) throw changedWhileConverting(category);
    const FreshLook readLook = lookAt(*input, recordLengthOf(from));
    const std::vector<ExtendedAttribute> attributes = input->extendedAttributes();
    output = folder.createRecordFile(kTempFileName, newRecordLength, read.permissions, read.owner);
    ownsTemp = true;
    written = output->info().identity;

    writeRecords(*input, *output, category);
    output->setExtendedAttributes(attributes);

    output->sync();
    input->close();
    input.reset();
    output->close();
    output.reset();

    // The last look before the rename, as close to it as it can be, and past every cache: the
    // header's count through a fresh open, the size and time asked of the file system anew. What
    // the door writes in the moment between the two is the one change that cannot be seen.
    if (lookAfresh(folder, entry, recordLengthOf(from)) != readLook) {
      throw changedWhileConverting(category);
    }
    if (!folder.exists(kTempFileName) || folder.examine(kTempFileName).identity != *written) {
      ownsTemp = false;  // not this run's file: it stays as its writer left it
      throw DataError(tempPath, "was replaced by another program while '" + category.fileName +
                                    "' was being converted; is another " +
                                    programName(category.direction) + " running? '" +
                                    category.fileName + "' is as it was");
    }
    // rename replaces the old file in one step.
    folder.rename(kTempFileName, entry);
  } catch (...) {
    closeQuietly(input);
    closeQuietly(output);
    if (ownsTemp) removeIfOurs(folder, written);
    throw;
  }
  // Syncing the directory makes the rename durable. Its failure cannot undo the rename, and the
  // caller must not report the category as untouched.
  try {
    folder.sync();
  } catch (const OsError& error) {
    throw ReplacedButNotSynced(error);
  }
}

}  // namespace grt
