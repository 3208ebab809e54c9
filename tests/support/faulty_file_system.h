#pragma once

// Wraps the real file system, logs every operation, and makes the Nth one fail as the operating
// system would report it, so that every failure path can be walked in turn.

#include <string>
#include <vector>

#include "support/observed_file_system.h"

namespace grt::test {

class FaultyFileSystem : public ObservedFileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real)
      : ObservedFileSystem(real, [this](const FileOperation& operation) { step(operation); }) {}

  // Operation number n (counted from 1) fails; 0 means none does.
  void failAt(int n) { failAt_ = n; }
  int operations() const { return count_; }
  bool failed() const { return failed_; }
  // One entry per operation, such as "write grtbook.tmp" or "rename grtbook.tmp cat1.dat".
  const std::vector<std::string>& log() const { return log_; }

 private:
  // Counts one operation; throws the error a real failure of it would give. Looking for a file,
  // listing a directory and asking whether a directory takes new files cannot fail, so they are
  // not counted.
  void step(const FileOperation& operation);

  int failAt_ = 0;
  int count_ = 0;
  bool failed_ = false;
  std::vector<std::string> log_;
};

}  // namespace grt::test
