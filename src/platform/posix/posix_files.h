#pragma once

#include "platform/files.h"

namespace grt {

// Files in the machine's file system, through POSIX calls.
class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override;
  std::unique_ptr<TextFile> openTextFile(const std::string& name) override;
  bool exists(const std::string& name) override;
  FileInfo examine(const std::string& name) override;
  std::string resolveLink(const std::string& name) override;
  std::vector<LinkOnTheWay> foreignLinks(const std::string& name) override;
  // A file something is mounted on; on a share, what its server will not let this login keep
  // (share_check.h). What a file carries on a local disk is checked by the scan through
  // canGiveOwner, canSetAttribute and Directory::flags, and kept by the replacement.
  std::optional<std::string> replacementProblem(const std::string& path) override;
  std::shared_ptr<Directory> openDirectory(const std::string& directory) override;
  bool canSetAttribute(const std::string& name) override;
  bool canGiveOwner(FileOwner owner) override;
  bool canGiveUser(std::uint32_t user) override;
  std::string ownerName(FileOwner owner) override;
  std::vector<std::string> listDirectory(const std::string& directory) override;
  std::string currentDirectory() override;
};

}  // namespace grt
