#pragma once

#include "platform/files.h"

namespace grt {

// Files in the machine's file system, through the Win32 API.
//
// A category file is opened for reading with the share mode FILE_SHARE_READ: while the program
// holds it, no other process (the door on another node) can open it for writing, rename it or
// delete it, and if one already has it open for writing the open fails. That is Windows' own way
// of making sure that the file converted is the file replaced.
class WindowsFileSystem : public FileSystem {
 public:
  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override;
  // Creates with CREATE_NEW, without following a reparse point (a symbolic link or a junction),
  // and shares the new file with nobody until it is closed. Windows has no permission bits: the
  // new file gets the directory's inherited security, as the old one normally had.
  std::unique_ptr<RecordFile> createRecordFile(const std::string& name, int recordLength,
                                               std::uint32_t permissions) override;
  std::unique_ptr<TextFile> openTextFile(const std::string& name) override;
  bool exists(const std::string& name) override;
  void remove(const std::string& name) override;
  // MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH; see windows_files.cpp
  // for why not ReplaceFileW.
  void rename(const std::string& from, const std::string& to) override;
  // Nothing to do: the rename was written through before it returned.
  void syncDirectory(const std::string& directory) override;
};

}  // namespace grt
