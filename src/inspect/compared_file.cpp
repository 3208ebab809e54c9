/*
 * Keeps one open category file together with how it reads in both layouts, read at the old record
 * length before any direction is known. A FileError from opening or reading is stored rather than
 * thrown; reading and records rethrow it on each call, so layout gives nullopt for such a file.
 */
#include "inspect/compared_file.h"

#include "cards/card_records.h"
#include "platform/errors.h"

namespace grt {

std::optional<CategoryLayout> ComparedFile::layout() const {
  try {
    return reading(Direction::kUpgrade).layout;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

CardFileReading ComparedFile::reading(Direction direction) const {
  if (failure) std::rethrow_exception(failure);
  return cardFileIn(layouts, name, direction);
}

std::unique_ptr<RecordFile> ComparedFile::records(int recordLength) const {
  if (failure) std::rethrow_exception(failure);
  return file->withRecordLength(recordLength);
}

ComparedFile readComparedFile(FileSystem& files, const std::string& name) {
  ComparedFile compared;
  compared.name = name;
  try {
    std::unique_ptr<RecordFile> file = files.openRecordFile(name, kOldRecordLength);
    compared.layouts =
        readBothLayouts([&file](int recordLength) { return file->withRecordLength(recordLength); },
                        ReadExtent::kWhole);
    // Moved in only after both layouts were read, so a failed read leaves file null.
    compared.file = std::move(file);
  } catch (const FileError&) {
    compared.failure = std::current_exception();
  }
  return compared;
}

}  // namespace grt
