/*
 * Implements the file system on POSIX descriptors. Descriptor owns one descriptor and its name and
 * closes it when dropped, unless release() or close() took it; the record and text files each hold
 * one and report failures as OsError or DataError naming the file. Record files move whole
 * fixed-length records with pread and pwrite at offsets worked out from the record number. Text
 * files read lines through a 64 KiB buffer. Files opened for reading pass through
 * openRegularForReading first.
 */
#include "platform/posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "platform/os_error.h"

namespace grt {

namespace {

// An open file descriptor that is closed when dropped, unless close() already did.
class Descriptor {
 public:
  Descriptor(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const { return fd_; }
  // Hands the descriptor to the caller, who then owns it; this object no longer closes it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  const std::string& name() const { return name_; }

  void close() {
    // fd_ is cleared before the close, so a failing close throws once and the destructor does not
    // close the same number again.
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) throw OsError("close", name_, errno);
  }

  struct stat status() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0) throw OsError("examine", name_, errno);
    return st;
  }

 private:
  int fd_;
  std::string name_;
};

// Opens an existing file for reading and refuses anything but a regular file (a directory
// would otherwise open and fail only at the first read).
int openRegularForReading(const std::string& name) {
  // O_NONBLOCK keeps a named pipe from hanging the open; it means nothing for a regular file.
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw OsError("open", name, errno);
  // Wrapped at once so the descriptor is closed if a check below throws.
  Descriptor file(fd, name);
  struct stat st = file.status();
  if (S_ISDIR(st.st_mode)) throw OsError("open", name, EISDIR);
  // Named pipes, devices and sockets are refused here; directories already got the system's own
  // EISDIR above.
  if (!S_ISREG(st.st_mode)) throw DataError(name, "is not a regular file");
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file.release();
}

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, std::string name, int recordLength)
      : file_(fd, std::move(name)), recordLength_(recordLength) {}

  const std::string& name() const override { return file_.name(); }
  int recordLength() const override { return recordLength_; }

  FileInfo info() override {
    struct stat st = file_.status();
    // The mode is cut to its permission bits plus setuid, setgid and sticky, the same 07777 mask
    // that createRecordFile applies.
    return {static_cast<std::int64_t>(st.st_size), static_cast<std::uint32_t>(st.st_mode & 07777)};
  }

  void read(std::int32_t n, std::span<std::uint8_t> record) override {
    off_t offset = offsetOf(n, record.size());
    std::size_t done = 0;
    while (done < record.size()) {
      ssize_t got = ::pread(file_.fd(), record.data() + done, record.size() - done,
                            offset + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw OsError("read", name(), errno, recordText(n));
      // No bytes at an offset short of the record's end means the file stops inside or before
      // record n.
      if (got == 0) {
        throw DataError(name(), "ends before the end of record " + std::to_string(n) +
                                    " (a record is " + std::to_string(recordLength_) + " bytes)");
      }
      done += static_cast<std::size_t>(got);
    }
  }

  void write(std::int32_t n, std::span<const std::uint8_t> record) override {
    off_t offset = offsetOf(n, record.size());
    std::size_t done = 0;
    while (done < record.size()) {
      ssize_t put = ::pwrite(file_.fd(), record.data() + done, record.size() - done,
                             offset + static_cast<off_t>(done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) throw OsError("write", name(), errno, recordText(n));
      done += static_cast<std::size_t>(put);
    }
  }

  void sync() override {
    if (::fsync(file_.fd()) != 0) throw OsError("sync", name(), errno);
  }

  void close() override { file_.close(); }

 private:
  static std::string recordText(std::int32_t n) { return "at record " + std::to_string(n); }

  off_t offsetOf(std::int32_t n, std::size_t transferLength) const {
    if (n < 1 || transferLength != static_cast<std::size_t>(recordLength_)) {
      throw OsError("transfer", name(), EINVAL, recordText(n));
    }
    // Record 1 starts at byte 0: with 128-byte records, record 3 starts at (3 - 1) * 128 = 256.
    // The product is taken in off_t, not in int.
    return static_cast<off_t>(n - 1) * recordLength_;
  }

  Descriptor file_;
  int recordLength_;
};

class PosixTextFile : public TextFile {
 public:
  PosixTextFile(int fd, std::string name) : file_(fd, std::move(name)) {}

  const std::string& name() const override { return file_.name(); }

  std::string readLine() override {
    if (atEnd()) throw DataError(name(), "ends before the line that was asked for");
    std::string line;
    for (;;) {
      // A line ends at a line feed or at the end of the file; a last line without a line feed is
      // returned as it is.
      if (next_ == end_ && !fill()) break;
      std::uint8_t byte = buffer_[next_++];
      if (byte == '\n') break;
      line.push_back(static_cast<char>(byte));
    }
    // A carriage return is dropped only when a line feed ended the line, so CR LF files read like
    // LF files. After the end of the file next_ is 0, so a lone CR on the final line is kept.
    if (!line.empty() && line.back() == '\r' && lastWasLineFeed()) line.pop_back();
    return line;
  }

  // May read the next buffer to find out, so a file that ends in a line feed has no empty line
  // after it.
  bool atEnd() override { return next_ == end_ && !fill(); }

  void close() override { file_.close(); }

 private:
  bool lastWasLineFeed() const { return next_ > 0 && buffer_[next_ - 1] == '\n'; }

  // Overwrites the whole buffer each time, so it is called only once next_ has reached end_. It
  // returns false at the end of the file, leaving next_ == end_ == 0.
  bool fill() {
    for (;;) {
      ssize_t got = ::read(file_.fd(), buffer_.data(), buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw OsError("read", name(), errno);
      next_ = 0;
      end_ = static_cast<std::size_t>(got);
      return got > 0;
    }
  }

  Descriptor file_;
  std::array<std::uint8_t, 65536> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

std::unique_ptr<RecordFile> PosixFileSystem::openRecordFile(const std::string& name,
                                                            int recordLength) {
  return std::make_unique<PosixRecordFile>(openRegularForReading(name), name, recordLength);
}

std::unique_ptr<RecordFile> PosixFileSystem::createRecordFile(const std::string& name,
                                                              int recordLength,
                                                              std::uint32_t permissions) {
  // O_EXCL makes the create fail when the name exists already, and O_NOFOLLOW refuses a symbolic
  // link as the last part of the name. Mode 0600 restricts the file to its owner until fchmod sets
  // the permissions that were asked for.
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw OsError("create", name, errno);
  auto file = std::make_unique<PosixRecordFile>(fd, name, recordLength);
  // The umask must not narrow the category file's permissions, so they are set explicitly.
  if (::fchmod(fd, static_cast<mode_t>(permissions & 07777)) != 0) {
    throw OsError("set the permissions of", name, errno);
  }
  return file;
}

std::unique_ptr<TextFile> PosixFileSystem::openTextFile(const std::string& name) {
  return std::make_unique<PosixTextFile>(openRegularForReading(name), name);
}

bool PosixFileSystem::exists(const std::string& name) {
  struct stat st {};
  // lstat, so a symbolic link counts as existing even when the file it points to does not.
  return ::lstat(name.c_str(), &st) == 0;
}

void PosixFileSystem::remove(const std::string& name) {
  if (::unlink(name.c_str()) != 0) throw OsError("remove", name, errno);
}

void PosixFileSystem::rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    throw OsError("rename", from, errno, "to '" + to + "'");
  }
}

void PosixFileSystem::syncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw OsError("open the directory", directory, errno);
  Descriptor dir(fd, directory);
  if (::fsync(fd) != 0) throw OsError("sync the directory", directory, errno);
  // Closed explicitly so that a close error is thrown; the destructor would ignore it.
  dir.close();
}

}  // namespace grt
