#pragma once

// Wraps the real file system and calls a function before every operation that touches a file:
// to look at the directory at each instant where a kill could stop the program, or to log the
// operations and make one of them fail.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace grt::test {

struct FileOperation {
  std::string kind;  // open, create, examine, read, write, sync, close, exists, remove, lock, ...
  std::string name;  // the file it is done to
  std::string newName;  // a rename's new name

  // "write grtbook.tmp", "rename grtbook.tmp cat1.dat"
  std::string describe() const;
};

class ObservedFileSystem : public FileSystem {
 public:
  // The observer may throw to make the operation fail; the operation is then not done, except
  // that a file whose close fails is still closed, as close(2) on Linux releases it anyway.
  using Observer = std::function<void(const FileOperation& operation)>;
  ObservedFileSystem(FileSystem& real, Observer beforeOperation)
      : real_(real), observe_(std::move(beforeOperation)) {}

  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override;
  std::unique_ptr<TextFile> openTextFile(const std::string& name) override;
  bool exists(const std::string& name) override;
  FileInfo examine(const std::string& name) override;
  std::string resolveLink(const std::string& name) override;
  // Neither changes a file, and both only look at what the scan looks at anyway, so neither is
  // observed.
  std::optional<std::string> replacementProblem(const std::string& path) override {
    return real_.replacementProblem(path);
  }
  std::vector<LinkOnTheWay> foreignLinks(const std::string& name) override {
    return real_.foreignLinks(name);
  }
  std::shared_ptr<Directory> openDirectory(const std::string& directory) override;
  // None of these touches a file, so none is observed.
  bool canSetAttribute(const std::string& name) override { return real_.canSetAttribute(name); }
  bool canGiveOwner(FileOwner owner) override { return real_.canGiveOwner(owner); }
  bool canGiveUser(std::uint32_t user) override { return real_.canGiveUser(user); }
  std::string ownerName(FileOwner owner) override { return real_.ownerName(owner); }
  std::vector<std::string> listDirectory(const std::string& directory) override;
  std::string currentDirectory() override { return real_.currentDirectory(); }

  void observe(const FileOperation& operation) { observe_(operation); }

  // From now on every directory's lock is taken, but says it made no lock file: as in a directory
  // whose server refuses this login the lock file and nothing else.
  void withoutLockFiles() { withoutLockFiles_ = true; }
  bool lockFilesRefused() const { return withoutLockFiles_; }

 private:
  FileSystem& real_;
  Observer observe_;
  bool withoutLockFiles_ = false;
};

}  // namespace grt::test
