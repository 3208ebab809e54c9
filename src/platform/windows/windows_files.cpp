#include "platform/windows/windows_files.h"

#include <windows.h>

#include <array>
#include <cerrno>

#include "platform/os_error.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace grt {

namespace {

// An open file handle that is closed when dropped, unless close() already did.
class Handle {
 public:
  Handle(HANDLE handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  HANDLE get() const { return handle_; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  const std::string& name() const { return name_; }

  void close() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) throwLastError("close", name_);
  }

 private:
  HANDLE handle_;
  std::string name_;
};

// Opens an existing file for reading and refuses anything but a file on disk: a directory, a
// device such as NUL or CON, or a named pipe.
HANDLE openRegularForReading(const std::string& name, DWORD shareMode) {
  std::wstring wide = wideName("open", name);
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // Windows says only "Access is denied" for a directory.
      throw OsError("open", name, static_cast<int>(error), "", "Is a directory");
    }
    throwSystemError("open", name, error);
  }
  Handle file(handle, name);
  if (GetFileType(handle) != FILE_TYPE_DISK) throw DataError(name, "is not a regular file");
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) throwLastError("examine", name);
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw OsError("open", name, ERROR_ACCESS_DENIED, "", "Is a directory");
  }
  return file.release();
}

OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// Records are read and written one system call each, at their offsets: the conversion waits a
// second per card anyway, and the scan reads one header per file.
class WindowsRecordFile : public RecordFile {
 public:
  WindowsRecordFile(HANDLE handle, std::string name, int recordLength)
      : file_(handle, std::move(name)), recordLength_(recordLength) {}

  const std::string& name() const override { return file_.name(); }
  int recordLength() const override { return recordLength_; }

  FileInfo info() override {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file_.get(), &information)) throwLastError("examine", name());
    FileInfo result;
    result.size =
        (static_cast<std::int64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    // What Windows has of permission bits: the read-only attribute.
    result.permissions =
        (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    return result;
  }

  void read(std::int32_t n, std::span<std::uint8_t> record) override {
    std::int64_t offset = offsetOf(n, record.size());
    std::size_t done = 0;
    while (done < record.size()) {
      OVERLAPPED position = at(offset + static_cast<std::int64_t>(done));
      DWORD got = 0;
      if (!ReadFile(file_.get(), record.data() + done, static_cast<DWORD>(record.size() - done),
                    &got, &position)) {
        DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        throwSystemError("read", name(), error, recordText(n));
      }
      if (got == 0) break;
      done += got;
    }
    if (done < record.size()) {
      throw DataError(name(), "ends before the end of record " + std::to_string(n) +
                                  " (a record is " + std::to_string(recordLength_) + " bytes)");
    }
  }

  void write(std::int32_t n, std::span<const std::uint8_t> record) override {
    std::int64_t offset = offsetOf(n, record.size());
    std::size_t done = 0;
    while (done < record.size()) {
      OVERLAPPED position = at(offset + static_cast<std::int64_t>(done));
      DWORD put = 0;
      if (!WriteFile(file_.get(), record.data() + done, static_cast<DWORD>(record.size() - done),
                     &put, &position)) {
        throwLastError("write", name(), recordText(n));
      }
      done += put;
    }
  }

  void sync() override {
    if (!FlushFileBuffers(file_.get())) throwLastError("sync", name());
  }

  void close() override { file_.close(); }

 private:
  static std::string recordText(std::int32_t n) { return "at record " + std::to_string(n); }

  std::int64_t offsetOf(std::int32_t n, std::size_t transferLength) const {
    if (n < 1 || transferLength != static_cast<std::size_t>(recordLength_)) {
      throw OsError("transfer", name(), EINVAL, recordText(n));
    }
    return static_cast<std::int64_t>(n - 1) * recordLength_;
  }

  Handle file_;
  int recordLength_;
};

class WindowsTextFile : public TextFile {
 public:
  WindowsTextFile(HANDLE handle, std::string name) : file_(handle, std::move(name)) {}

  const std::string& name() const override { return file_.name(); }

  std::string readLine() override {
    if (atEnd()) throw DataError(name(), "ends before the line that was asked for");
    std::string line;
    bool endedByLineFeed = false;
    for (;;) {
      if (next_ == end_ && !fill()) break;
      char byte = static_cast<char>(buffer_[next_++]);
      if (byte == '\n') {
        endedByLineFeed = true;
        break;
      }
      line.push_back(byte);
    }
    if (endedByLineFeed && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  bool atEnd() override { return next_ == end_ && !fill(); }

  void close() override { file_.close(); }

 private:
  bool fill() {
    DWORD got = 0;
    if (!ReadFile(file_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr)) {
      throwLastError("read", name());
    }
    next_ = 0;
    end_ = got;
    return got > 0;
  }

  Handle file_;
  std::array<std::uint8_t, 65536> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

// A virus scanner or an indexer may hold a freshly closed file for a moment, and Windows will not
// rename over, or away, a file that another process has open. Like git's mingw_rename, the rename
// is tried again a few times before the failure counts. A file that the door holds open stays
// held, and the rename then fails after about half a second, as it must.
constexpr std::array<DWORD, 4> kRenameRetryMilliseconds{1, 10, 100, 400};

bool mayBeMomentary(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

}  // namespace

std::unique_ptr<RecordFile> WindowsFileSystem::openRecordFile(const std::string& name,
                                                              int recordLength) {
  return std::make_unique<WindowsRecordFile>(openRegularForReading(name, FILE_SHARE_READ), name,
                                             recordLength);
}

std::unique_ptr<RecordFile> WindowsFileSystem::createRecordFile(const std::string& name,
                                                                int recordLength,
                                                                std::uint32_t /*permissions*/) {
  std::wstring wide = wideName("create", name);
  // CREATE_NEW fails for any existing name; FILE_FLAG_OPEN_REPARSE_POINT makes it fail for a
  // dangling link too, instead of creating the file the link points at.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throwLastError("create", name);
  return std::make_unique<WindowsRecordFile>(handle, name, recordLength);
}

std::unique_ptr<TextFile> WindowsFileSystem::openTextFile(const std::string& name) {
  // The configuration is only read; the door may keep it open meanwhile.
  return std::make_unique<WindowsTextFile>(
      openRegularForReading(name, FILE_SHARE_READ | FILE_SHARE_WRITE), name);
}

bool WindowsFileSystem::exists(const std::string& name) {
  // GetFileAttributesW describes a link itself, not what it points at: a dangling one exists.
  return GetFileAttributesW(wideName("examine", name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WindowsFileSystem::remove(const std::string& name) {
  if (!DeleteFileW(wideName("remove", name).c_str())) throwLastError("remove", name);
}

// MoveFileExW rather than ReplaceFileW. MoveFileExW with MOVEFILE_REPLACE_EXISTING is one rename
// in the file system (NtSetInformationFile with ReplaceIfExists): at every instant the category's
// name holds the whole old file or the whole new one, and a failure leaves both as they were.
// ReplaceFileW is several steps inside; it keeps the old file's security and attributes, but some
// of its failures (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 and its kin) leave the old file moved away
// and the new one not yet in place. A card file of the door carries nothing worth that risk: its
// security is the directory's inherited one. MOVEFILE_WRITE_THROUGH returns only once the rename
// is on the disk.
void WindowsFileSystem::rename(const std::string& from, const std::string& to) {
  std::wstring wideFrom = wideName("rename", from);
  std::wstring wideTo = wideName("rename", to);
  const std::string detail = "to '" + to + "'";
  for (std::size_t attempt = 0;; ++attempt) {
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return;
    }
    DWORD error = GetLastError();
    if (!mayBeMomentary(error) || attempt == kRenameRetryMilliseconds.size()) {
      throwSystemError("rename", from, error, detail);
    }
    Sleep(kRenameRetryMilliseconds[attempt]);
  }
}

// A directory handle cannot be flushed without write access to the directory itself, and nothing
// needs it: MOVEFILE_WRITE_THROUGH has made the rename durable before rename() returned.
void WindowsFileSystem::syncDirectory(const std::string& /*directory*/) {}

}  // namespace grt
