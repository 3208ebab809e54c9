#include "cards/category_replacement.h"

#include <memory>
#include <optional>

#include "cards/card_records.h"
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
void removeIfOurs(FileSystem& files, const std::string& name,
                  const std::optional<FileIdentity>& written) {
  try {
    if (files.exists(name) && (!written || files.examine(name).identity == *written)) {
      files.remove(name);
    }
  } catch (const OsError&) {
    // The run reports the first failure; a leftover temporary file is removed by the next run.
  }
}

constexpr const char* kStopTheDoor = "stop the door on every node and run grtbook-upgrade again";

DataError changedWhileConverting(const CategoryStatus& category) {
  return DataError(category.fileName,
                   "changed while it was being converted and is left as it is now; " +
                       std::string(kStopTheDoor));
}

int recordLengthOf(CategoryLayout layout) {
  return layout == CategoryLayout::kOld ? kOldRecordLength : kNewRecordLength;
}

}  // namespace

std::string tempFilePath(const std::string& directory) {
  return directory == "." ? kTempFileName : pathInDirectory(directory, kTempFileName);
}

void replaceCategory(FileSystem& files, const CategoryStatus& scanned, CategoryLayout from,
                     int newRecordLength, const RecordWriter& writeRecords) {
  const std::string tempPath = tempFilePath(scanned.directory);
  std::unique_ptr<RecordFile> input;
  std::unique_ptr<RecordFile> output;
  bool ownsTemp = false;  // the temporary file at tempPath is the one this replacement created
  std::optional<FileIdentity> written;
  try {
    // A temporary file found here is left by a run that was stopped: every run holds the
    // directory's lock, so no other run is writing it. It is never reused: its old tail would
    // survive behind the new records.
    if (files.exists(tempPath)) files.remove(tempPath);

    // The door may have taken or dropped a card since the scan: what counts is what the file
    // holds now, checked as the scan checked it.
    const CategoryStatus category = examineCategory(files, scanned.number);
    if (category.path != scanned.path) {
      throw DataError(scanned.fileName, "now leads to '" + category.path + "' instead of '" +
                                            scanned.path + "'; " + kStopTheDoor);
    }
    if (category.layout != from) return;

    input = files.openRecordFile(category.path, recordLengthOf(from));
    const FileInfo read = input->info();
    if (!sameContentsAsBefore(category.info, read)) throw changedWhileConverting(category);
    output = files.createRecordFile(tempPath, newRecordLength, read.permissions, read.owner);
    ownsTemp = true;
    written = output->info().identity;

    writeRecords(*input, *output, category);

    output->sync();
    input->close();
    input.reset();
    output->close();
    output.reset();

    // The last look before the rename, as close to it as it can be. What the door writes in the
    // moment between the two is the one change that cannot be seen.
    if (!sameContentsAsBefore(read, files.examine(category.path))) {
      throw changedWhileConverting(category);
    }
    if (!files.exists(tempPath) || files.examine(tempPath).identity != *written) {
      ownsTemp = false;  // not this run's file: it stays as its writer left it
      throw DataError(tempPath, "was replaced by another program while '" + category.fileName +
                                    "' was being converted; is another grtbook-upgrade running? '" +
                                    category.fileName + "' is as it was");
    }
    // rename replaces the old file in one step.
    files.rename(tempPath, category.path);
  } catch (...) {
    closeQuietly(input);
    closeQuietly(output);
    if (ownsTemp) removeIfOurs(files, tempPath, written);
    throw;
  }
  // Syncing the directory makes the rename durable. Its failure cannot undo the rename, and the
  // caller must not report the category as untouched.
  try {
    files.syncDirectory(scanned.directory);
  } catch (const OsError& error) {
    throw ReplacedButNotSynced(error);
  }
}

}  // namespace grt
