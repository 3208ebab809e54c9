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
  // Creates with CREATE_NEW, without following a reparse point (a symbolic link or a junction),
  // and shares the new file with nobody until it is closed. Windows has no permission bits, and
  // the old file's security is given to the new one by rename: both arguments are left unused.
  std::unique_ptr<RecordFile> createRecordFile(const std::string& name, int recordLength,
                                               std::uint32_t permissions, FileOwner owner);
  std::unique_ptr<TextFile> openTextFile(const std::string& name) override;
  bool exists(const std::string& name) override;
  // The name itself, opened with FILE_FLAG_OPEN_REPARSE_POINT; see windows_files.cpp.
  FileInfo examine(const std::string& name) override;
  // GetFinalPathNameByHandleW of the file the chain leads to, without its \\?\ prefix.
  std::string resolveLink(const std::string& name) override;
  void remove(const std::string& name);
  // Gives `from` the security and attributes of the file `to` it replaces (windows_security.h),
  // then MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH; see
  // windows_files.cpp for why not ReplaceFileW.
  void rename(const std::string& from, const std::string& to);
  // Nothing to do: the rename was written through before it returned.
  void syncDirectory(const std::string& directory);
  // A hidden lock file, kLockFileName, held open for reading only by others and deleted by the
  // run that created it; see windows_lock_file.cpp.
  std::unique_ptr<DirectoryLock> lockDirectory(const std::string& directory) override;
  // Creates and drops a probe file there; see windows_files.cpp.
  bool canCreateFilesIn(const std::string& directory);
  // The read-only attribute, and security that cannot be read; see windows_security.h.
  std::optional<std::string> replacementProblem(const std::string& path) override;
  // The directory's handle, held for the run; see windows_files.cpp.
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
