#pragma once

#include "platform/files.h"

namespace grt {

// Files in the machine's file system, through the Win32 API.
//
// A category file is opened for reading with the share mode FILE_SHARE_READ: while the program
// holds it, no other process (the door on another node) can open it for writing, rename it or
// delete it, and if one already has it open for writing the open fails. That is Windows' own way
// of making sure that the file converted is the file replaced; the checks of identity, size and
// last write that the conversion makes before the rename run here too.
class WindowsFileSystem : public FileSystem {
 public:
  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override;
  std::unique_ptr<TextFile> openTextFile(const std::string& name) override;
  bool exists(const std::string& name) override;
  // The name itself, opened with FILE_FLAG_OPEN_REPARSE_POINT; see windows_files.cpp.
  FileInfo examine(const std::string& name) override;
  // GetFinalPathNameByHandleW of the file the chain leads to, without its \\?\ prefix.
  std::string resolveLink(const std::string& name) override;
  // The read-only attribute, and security that cannot be read; see windows_security.h.
  std::optional<std::string> replacementProblem(const std::string& path) override;
  // The directory's handle, held for the run. Creating, removing and renaming files, the lock
  // file (a hidden kLockFileName, held open for reading only by others and deleted by the run
  // that created it; see windows_lock_file.cpp) and the probe for a create are its work alone,
  // each by name after checking that the name still leads to it; see windows_files.cpp.
  std::shared_ptr<Directory> openDirectory(const std::string& directory) override;
  bool canSetAttribute(const std::string& name) override;
  // True: the owner is kept where the process may set it, and is otherwise this user.
  bool canGiveOwner(FileOwner owner) override;
  bool canGiveUser(std::uint32_t user) override;
  std::string ownerName(FileOwner owner) override;
  std::vector<std::string> listDirectory(const std::string& directory) override;
  std::string currentDirectory() override;
};

}  // namespace grt
