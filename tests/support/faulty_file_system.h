#pragma once

// Wraps the real file system, logs every operation, and makes the Nth one fail as the operating
// system would report it, so that every failure path can be walked in turn.

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace grt::test {

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  // Operation number n (counted from 1) fails; 0 means none does.
  void failAt(int n) { failAt_ = n; }
  int operations() const { return count_; }
  bool failed() const { return failed_; }
  // One entry per operation, such as "write grtbook.tmp" or "rename grtbook.tmp cat1.dat".
  const std::vector<std::string>& log() const { return log_; }

  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override;
  std::unique_ptr<RecordFile> createRecordFile(const std::string& name, int recordLength,
                                               std::uint32_t permissions) override;
  std::unique_ptr<TextFile> openTextFile(const std::string& name) override;
  bool exists(const std::string& name) override;
  void remove(const std::string& name) override;
  void rename(const std::string& from, const std::string& to) override;
  void syncDirectory(const std::string& directory) override;

  // Counts one operation; throws the error a real failure of it would give. `to` is a rename's
  // new name.
  void step(const std::string& operation, const std::string& name, const std::string& to = "");

 private:
  FileSystem& real_;
  int failAt_ = 0;
  int count_ = 0;
  bool failed_ = false;
  std::vector<std::string> log_;
};

}  // namespace grt::test
