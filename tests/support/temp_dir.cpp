/*
 * Gives each test a fresh directory under the system's temporary directory, made under a random
 * name and removed with everything in it when the TempDir ends. Files inside it are written, read,
 * tested for and listed by name relative to that directory, and fileBytes reads any path whole.
 * WorkingDirectory moves the process into a directory and back to the one it left when it ends.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>

namespace grt::test {

// Like mkdtemp, which Windows lacks: create_directory makes a name that nobody else has made.
TempDir::TempDir() {
  // The clock count is mixed into the seed, so two seeds differ even where random_device gives the
  // same value twice.
  std::mt19937_64 random(
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                      ("grtbook-test-" + std::to_string(random() % 1000000000));
    // create_directory returns false when the name is already taken, so a taken name moves on to
    // the next attempt; after 100 taken names the constructor throws.
    if (std::filesystem::create_directory(candidate)) {
      // owner_all replaces the permissions the directory was made with: only its owner may read,
      // write or enter it.
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing; a removal that fails goes unreported.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failing and the write does nothing, so this one check catches
  // both.
  if (!out) throw std::runtime_error("cannot write " + name);
}

void TempDir::writeText(const std::string& name, const std::string& text) const {
  writeBytes(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  // Opened at the end, so tellg gives the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // In one piece: the kill and interrupt tests read databases of megabytes many times over.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

std::vector<std::uint8_t> TempDir::readBytes(const std::string& name) const {
  return fileBytes(path_ / name);
}

bool TempDir::exists(const std::string& name) const {
  // exists follows a symbolic link, so a link to nothing would count as absent without the
  // is_symlink test.
  return std::filesystem::is_symlink(path_ / name) || std::filesystem::exists(path_ / name);
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

WorkingDirectory::WorkingDirectory(const std::filesystem::path& path)
    : previous_(std::filesystem::current_path()) {
  // If this throws, the object is never made and no destructor runs, so the process stays where it
  // was.
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace grt::test
