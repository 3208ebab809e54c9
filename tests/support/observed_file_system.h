#pragma once

// Wraps the real file system and calls a function before every operation that touches a file, so
// a test can look at the directory at each instant where a kill could stop the program.

#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"

namespace grt::test {

class ObservedFileSystem : public FileSystem {
 public:
  // beforeOperation gets a description such as "write grtbook.tmp".
  using Observer = std::function<void(const std::string& operation)>;
  ObservedFileSystem(FileSystem& real, Observer beforeOperation)
      : real_(real), observe_(std::move(beforeOperation)) {}

  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override;
  std::unique_ptr<RecordFile> createRecordFile(const std::string& name, int recordLength,
                                               std::uint32_t permissions) override;
  std::unique_ptr<TextFile> openTextFile(const std::string& name) override;
  bool exists(const std::string& name) override;
  void remove(const std::string& name) override;
  void rename(const std::string& from, const std::string& to) override;
  void syncDirectory(const std::string& directory) override;

  void observe(const std::string& operation) { observe_(operation); }

 private:
  FileSystem& real_;
  Observer observe_;
};

}  // namespace grt::test
