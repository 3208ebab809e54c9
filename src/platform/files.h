#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace grt {

// What the program needs to know of an open file.
struct FileInfo {
  std::int64_t size = 0;
  std::uint32_t permissions = 0;  // the permission bits, as chmod takes them
};

// A file of fixed-length records, numbered from 1: record n lies at byte (n - 1) * recordLength.
// Every transfer moves exactly one whole record.
class RecordFile {
 public:
  virtual ~RecordFile() = default;

  virtual const std::string& name() const = 0;
  virtual int recordLength() const = 0;
  virtual FileInfo info() = 0;
  // Fails unless record n lies wholly inside the file: never yields zeros or stale bytes.
  virtual void read(std::int32_t n, std::span<std::uint8_t> record) = 0;
  virtual void write(std::int32_t n, std::span<const std::uint8_t> record) = 0;
  // Forces what was written to stable storage.
  virtual void sync() = 0;
  virtual void close() = 0;
};

// A text file read line by line. A line ends at LF or CR LF; neither belongs to the line, and the
// last line may end at the end of the file.
class TextFile {
 public:
  virtual ~TextFile() = default;

  virtual const std::string& name() const = 0;
  virtual std::string readLine() = 0;  // fails when no line remains
  virtual bool atEnd() = 0;
  virtual void close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing regular file for reading; never creates one.
  virtual std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) = 0;
  // Creates a new file for writing with the given permission bits. Fails if the name exists in
  // any form, a symbolic link included, so nothing is ever written through a link or behind
  // an old file's tail.
  virtual std::unique_ptr<RecordFile> createRecordFile(const std::string& name, int recordLength,
                                                       std::uint32_t permissions) = 0;
  // Opens an existing regular file for reading as text.
  virtual std::unique_ptr<TextFile> openTextFile(const std::string& name) = 0;
  virtual bool exists(const std::string& name) = 0;  // true for a dangling link too
  virtual void remove(const std::string& name) = 0;
  // Replaces `to` atomically when it exists.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Makes the directory's entries (a rename) durable.
  virtual void syncDirectory(const std::string& directory) = 0;
  // The names of the directory's entries of every kind, without "." and "..", in no particular
  // order. The empty name is the current directory.
  virtual std::vector<std::string> listDirectory(const std::string& directory) = 0;
};

}  // namespace grt
