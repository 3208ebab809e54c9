#include "cards/temporary_file.h"

#include <utility>

#include "cards/card_layouts.h"
#include "platform/paths.h"

namespace grt {

TemporaryFile::TemporaryFile(Directory& directory, int recordLength, const FileInfo& original,
                             std::vector<ExtendedAttribute> attributes, std::uint32_t keptFlags)
    : TemporaryFile(directory,
                    directory.createRecordFile(kTempFileName, recordLength, original.permissions,
                                               original.owner),
                    std::move(attributes)) {
  // The file exists, and so does this object, whose destructor removes the file should this fail.
  identity_ = file_->info().identity;
  // Before the first write: btrfs takes no-copy-on-write only on an empty file. The flags it took
  // from its directory that the old file lacks go too.
  file_->setKeptFlags(keptFlags);
}

TemporaryFile::TemporaryFile(Directory& directory, std::unique_ptr<RecordFile> file,
                             std::vector<ExtendedAttribute> attributes)
    : directory_(directory),
      file_(std::move(file)),
      attributes_(std::move(attributes)),
      ours_(true) {}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : directory_(other.directory_),
      file_(std::move(other.file_)),
      attributes_(std::move(other.attributes_)),
      identity_(other.identity_),
      ours_(std::exchange(other.ours_, false)) {}

TemporaryFile::~TemporaryFile() {
  if (file_) {
    try {
      file_->close();
    } catch (const FileError&) {
      // Already failing: the first error is the one worth reporting.
    }
    file_.reset();
  }
  if (!ours_) return;
  try {
    if (directory_.exists(kTempFileName) &&
        (!identity_ || directory_.examine(kTempFileName).identity == *identity_)) {
      directory_.remove(kTempFileName);
    }
  } catch (const FileError&) {
    // The run reports the first failure; a leftover temporary file is removed by the next run.
    // (On Windows a directory swapped away since the scan says so here too: nothing is removed.)
  }
}

void TemporaryFile::commit(const CategoryStatus& category, const FreshLook& asRead) {
  file_->setExtendedAttributes(attributes_);
  file_->sync();
  file_->close();
  file_.reset();

  // The last look before the rename, as close to it as it can be, and past every cache: the whole
  // file read through a fresh open, its header's count and every byte against what the conversion
  // read, the size and time asked of the file system anew. What the door writes in the moment
  // between the two is the one change that cannot be seen.
  const std::string entry = entryOf(category.path);
  const int recordLength = layoutRecordLength(layoutConvertedFrom(category.direction));
  if (lookAfresh(directory_, entry, recordLength) != asRead) {
    throw changedWhileConverting(category);
  }
  if (!directory_.exists(kTempFileName) ||
      directory_.examine(kTempFileName).identity != *identity_) {
    ours_ = false;
    throw DataError(directory_.nameOf(kTempFileName),
                    "was replaced by another program while '" + category.fileName +
                        "' was being converted; is another " + programName(category.direction) +
                        " running? '" + category.fileName + "' is as it was");
  }
  // rename replaces the old file in one step.
  directory_.rename(kTempFileName, entry);
  ours_ = false;  // the name is the category file's now

  // Syncing the directory makes the rename durable. Its failure cannot undo the rename, and the
  // caller must not report the category as untouched.
  try {
    directory_.sync();
  } catch (const OsError& error) {
    throw ReplacedButNotSynced(error);
  }
}

}  // namespace grt
