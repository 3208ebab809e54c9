#pragma once

// The file a category's replacement is written in, in the manner of a lock file: created beside
// the category file and never over anything already there, put in the category file's place by
// commit once the last checks pass, and removed when it is dropped before that, as long as its name
// still leads to the file it created.

#include <memory>
#include <optional>
#include <vector>

#include "cards/category_recheck.h"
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

class TemporaryFile {
 public:
  // Creates kTempFileName in `directory`, of recordLength-byte records, exclusively: never through
  // a link, nor behind the tail of a file left there. It belongs to the owner of `original` (the
  // file it is to replace) from the start, and has that file's kept flags (`keptFlags`, KeptFlag
  // bits) while it is still empty, as a copy-on-write file system needs; it gets that file's
  // permission bits and `attributes` when it is committed, once its records are written, since a
  // write takes some attributes away again (a file capability).
  TemporaryFile(Directory& directory, int recordLength, const FileInfo& original,
                std::vector<ExtendedAttribute> attributes, std::uint32_t keptFlags);
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  // Closes the file and removes it, unless commit put it in place or its name now leads to another
  // file: one that took the name since is another program's, and stays as its writer left it.
  ~TemporaryFile();

  RecordFile& records() { return *file_; }

  // Puts the file in the place of `category`'s file, which must still be as it was when it was
  // read (`asRead`). The file gets its attributes and permission bits, is forced to disk and
  // closed; then, as close to the rename as they can be, the category file is read afresh, whole,
  // and must match `asRead` byte for byte (by its digest), in its header, size and time too, and
  // the temporary file's name must still lead to this file; then the rename replaces the category
  // file in one step, and the directory is synced to make it durable. Throws DataError, with the
  // category file untouched, when either check fails, and ReplacedButNotSynced when only the sync
  // did.
  void commit(const CategoryStatus& category, const FreshLook& asRead);

 private:
  TemporaryFile(Directory& directory, std::unique_ptr<RecordFile> file,
                std::vector<ExtendedAttribute> attributes);

  Directory& directory_;
  std::unique_ptr<RecordFile> file_;  // open until commit closes it
  std::vector<ExtendedAttribute> attributes_;
  // The file created. Without it (examining the new file failed an instant after it was created)
  // the name is taken to be this file's.
  std::optional<FileIdentity> identity_;
  bool ours_ = false;  // the name still stands for the file created here: it is this one to remove
};

}  // namespace grt
