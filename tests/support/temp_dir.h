#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace grt::test {

// Every byte of a file; throws when it cannot be read.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path);

// A fresh directory for one test, removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  void writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  void writeText(const std::string& name, const std::string& text) const;
  std::vector<std::uint8_t> readBytes(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names of the directory's entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

// Runs the current process in a directory for as long as it lives, as the program runs in the
// directory of the card files.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& path);
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory();

 private:
  std::filesystem::path previous_;
};

}  // namespace grt::test
