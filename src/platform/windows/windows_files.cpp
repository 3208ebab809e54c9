#include "platform/windows/windows_files.h"

#include <windows.h>

#include <array>
#include <optional>
#include <string_view>

#include "platform/buffered_record_file.h"
#include "platform/buffered_text_file.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/record_positions.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"
#include "platform/windows/windows_lock_file.h"
#include "platform/windows/windows_security.h"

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

// 1970-01-01 in FILETIME's count of 100 nanoseconds since 1601.
constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000;

std::int64_t nanosecondsSince1970(const FILETIME& time) {
  const std::int64_t ticks =
      (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - kUnixEpochInFileTime) * 100;
}

// A symbolic link or a junction (a mount point) leads elsewhere, as a POSIX link does. Other
// reparse points (a cloud file's placeholder, a deduplicated file) are the file itself.
bool leadsElsewhere(HANDLE handle, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
}

// What an open handle tells of its file. The identity is the volume's serial number and the
// file's index on it, which together name one file for as long as it exists, as st_dev and st_ino
// do (ReFS has 128-bit indexes, of which this is the lower half; the size and the last write are
// compared too). The last write is ftLastWriteTime, which every write through any handle moves.
// Windows has no permission bits: the read-only attribute stands for the write bits.
FileInfo infoOf(HANDLE handle, const std::string& name) {
  FileInfo info;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    info.kind = FileInfo::Kind::kOther;  // a device such as NUL or CON, or a named pipe
    return info;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) throwLastError("examine", name);
  const DWORD attributes = information.dwFileAttributes;
  if (leadsElsewhere(handle, attributes)) {
    info.kind = FileInfo::Kind::kLink;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.kind = FileInfo::Kind::kDirectory;
  } else {
    info.kind = FileInfo::Kind::kRegular;
  }
  info.size =
      (static_cast<std::int64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  info.permissions = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  info.identity = {
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  info.modifiedNanoseconds = nanosecondsSince1970(information.ftLastWriteTime);
  return info;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle that only looks: attribute access is never refused by another's share mode, so the
// door, the category file held for a conversion and a lock file can all be examined.
// FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened too.
HANDLE openToLookAt(const std::wstring& name, DWORD flags) {
  return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The name of an entry of the directory, joined as Directory::nameOf joins them.
std::string entryIn(const std::string& directory, const std::string& name) {
  return directory == "." ? name : pathInDirectory(directory, name);
}

// Windows' own words for a failure to open a folder as a file, and what it was.
std::string folderReason(DWORD error) {
  return systemMessage(error) + ": it is a folder, not a file";
}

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
      // Windows says only "Access is denied" for a folder: its words, and why.
      throw OsError("open", name, static_cast<int>(error), "", folderReason(error));
    }
    throwSystemError("open", name, error);
  }
  Handle file(handle, name);
  if (GetFileType(handle) != FILE_TYPE_DISK) throw DataError(name, "is not a regular file");
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) throwLastError("examine", name);
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw OsError("open", name, ERROR_ACCESS_DENIED, "", folderReason(ERROR_ACCESS_DENIED));
  }
  return file.release();
}

OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// The records are buffered as on every system (buffered_record_file.h); what is Windows' own is
// ReadFile and WriteFile at an offset and FlushFileBuffers.
class WindowsRecordFile : public BufferedRecordFile {
 public:
  WindowsRecordFile(HANDLE handle, std::string name, int recordLength)
      : BufferedRecordFile(recordLength), file_(handle, std::move(name)) {}

  ~WindowsRecordFile() override { flushBeforeDrop(); }

  const std::string& name() const override { return file_.name(); }

  FileInfo info() override {
    flushWrites();
    return infoOf(file_.get(), name());
  }

  std::unique_ptr<RecordFile> withRecordLength(int recordLength) override {
    flushWrites();
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), file_.get(), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      throwLastError("open", name());
    }
    return std::make_unique<WindowsRecordFile>(copy, name(), recordLength);
  }

  // Windows has neither flag (see WindowsDirectory::flags), and no flag to keep.
  FileFlags flags() override { return {}; }
  void setKeptFlags(std::uint32_t /*kept*/) override {}

  // Alternate data streams are not carried: the door's files have none.
  std::vector<ExtendedAttribute> extendedAttributes() override { return {}; }
  void setExtendedAttributes(const std::vector<ExtendedAttribute>& /*attributes*/) override {}

 private:
  std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> bytes,
                     std::int32_t record) override {
    OVERLAPPED position = at(offset);
    DWORD got = 0;
    if (!ReadFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, &position)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) return 0;
      throwSystemError("read", name(), error, atRecord(record));
    }
    return got;
  }

  std::size_t writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes,
                      std::int32_t record) override {
    OVERLAPPED position = at(offset);
    DWORD put = 0;
    if (!WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, &position)) {
      throwLastError("write", name(), atRecord(record));
    }
    return put;
  }

  void syncWritten() override {
    if (!FlushFileBuffers(file_.get())) throwLastError("sync", name());
  }

  void closeFile() override { file_.close(); }

  Handle file_;
};

class WindowsTextFile : public BufferedTextFile {
 public:
  WindowsTextFile(HANDLE handle, std::string name) : file_(handle, std::move(name)) {}

  const std::string& name() const override { return file_.name(); }
  void close() override { file_.close(); }

 private:
  std::size_t readSome(std::span<std::uint8_t> buffer) override {
    DWORD got = 0;
    if (!ReadFile(file_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      throwLastError("read", name());
    }
    return got;
  }

  Handle file_;
};

// A virus scanner or an indexer may hold a freshly closed file for a moment, and Windows will not
// rename over, or away, a file that another process has open. Like Git for Windows' renames, the
// rename is tried again, waiting longer each time, for about four seconds before the failure
// counts. A file that the door holds open stays held, and the rename then fails, as it must.
constexpr std::array<DWORD, 8> kRenameRetryMilliseconds{1, 10, 50, 100, 250, 500, 1000, 2000};

bool mayBeMomentary(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

// The scan's look for another handle on a category file: tried again for half a second, so that
// a scanner's glance is not taken for the door.
constexpr std::array<DWORD, 4> kProbeRetryMilliseconds{1, 10, 100, 400};

}  // namespace

std::unique_ptr<RecordFile> WindowsFileSystem::openRecordFile(const std::string& name,
                                                              int recordLength) {
  return std::make_unique<WindowsRecordFile>(openRegularForReading(name, FILE_SHARE_READ), name,
                                             recordLength);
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

// The name itself: FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or a junction rather than
// what it leads to, as lstat does, and a dangling link can still be examined.
FileInfo WindowsFileSystem::examine(const std::string& name) {
  HANDLE handle = openToLookAt(wideName("examine", name), FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) throwLastError("examine", name);
  Handle file(handle, name);
  return infoOf(handle, name);
}

// Opening the name follows the whole chain of links, or fails where it leads nowhere;
// GetFinalPathNameByHandleW then names the file that was opened, by its drive letter. The prefix
// it puts in front, \\?\ (or \\?\UNC\ for a network share), is dropped: the path appears in
// messages, and the program's paths stay short of MAX_PATH anyway.
std::string WindowsFileSystem::resolveLink(const std::string& name) {
  const std::string operation = "follow the symbolic link";
  HANDLE handle = openToLookAt(wideName(operation, name), 0);
  if (handle == INVALID_HANDLE_VALUE) throwLastError(operation, name);
  Handle file(handle, name);
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) throwLastError(operation, name);
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);  // the size needed, with room for the terminating NUL
  }
  constexpr std::wstring_view kNetworkPrefix = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  if (path.starts_with(kNetworkPrefix)) {
    path = L"\\\\" + path.substr(kNetworkPrefix.size());
  } else if (path.starts_with(kLongPrefix)) {
    path.erase(0, kLongPrefix.size());
  }
  return utf8FromWide(path);
}

std::optional<std::string> WindowsFileSystem::replacementProblem(const std::string& path) {
  // The rename that puts the conversion in the file's place opens it for DELETE, which Windows
  // refuses while another program holds it open without sharing deletion: a door node that only
  // reads it shares reading and writing, but not that. Asked now, before anything is drawn, the
  // file is refused as one held open for writing is, rather than after P, when the categories
  // before it are converted already.
  //
  // The probe shares nothing at all, so that any other handle that reads, writes or deletes,
  // whatever it shares, is a sharing violation: a reader that shares deletion lets the rename open
  // the file, but the file system still refuses to replace a file that is open.
  const std::wstring wide = wideName("open", path);
  for (std::size_t attempt = 0;; ++attempt) {
    HANDLE probe = CreateFileW(wide.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      CloseHandle(probe);
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) break;
    if (attempt == kProbeRetryMilliseconds.size()) throwSystemError("open", path, error);
    Sleep(kProbeRetryMilliseconds[attempt]);
  }
  return whyNotKept(path);
}

namespace {

// The directory's handle is held for the run, sharing everything, so the door and Explorer may go
// on using it. Windows has no calls relative to a handle for the rest, so each step is done by
// name, and each checks that the name still leads to the directory held: one that was renamed or
// swapped along its path since the scan stops the run with DirectoryReplaced instead of moving
// its work elsewhere. A step that changes the directory (a create, a remove, a rename, the lock
// file, the probe for a create) checks before it, and touches nothing when the check fails; a
// step that only looks checks after it, so that what it saw was seen in the directory held.
class WindowsDirectory : public Directory {
 public:
  WindowsDirectory(WindowsFileSystem& files, HANDLE handle, std::string path)
      : files_(files), directory_(handle, std::move(path)) {}

  const std::string& path() const override { return directory_.name(); }
  FileInfo info() override { return infoOf(directory_.get(), path()); }

  bool exists(const std::string& entry) override {
    return looked([&] { return files_.exists(nameOf(entry)); });
  }

  FileInfo examine(const std::string& entry) override {
    return looked([&] { return files_.examine(nameOf(entry)); });
  }

  // Windows has neither flag: a read-only file is refused through replacementProblem.
  FileFlags flags(const std::string& /*entry*/) override { return {}; }
  void probeKeptFlags(std::uint32_t /*kept*/) override {}

  // The open file is held with the share mode that keeps writers, renames and deletes out, so
  // once the name is found to lead here still, the file is this directory's for as long as it is
  // open.
  std::unique_ptr<RecordFile> openRecordFile(const std::string& entry, int recordLength) override {
    return looked([&] { return files_.openRecordFile(nameOf(entry), recordLength); });
  }

  // Creates with CREATE_NEW, without following a reparse point (a symbolic link or a junction),
  // and shares the new file with nobody until it is closed. Windows has no permission bits, and
  // the old file's security is given to the new one by rename: both are left unused.
  std::unique_ptr<RecordFile> createRecordFile(const std::string& entry, int recordLength,
                                               std::uint32_t /*permissions*/,
                                               FileOwner /*owner*/) override {
    requireSameDirectory();
    const std::string name = nameOf(entry);
    // CREATE_NEW fails for any existing name; FILE_FLAG_OPEN_REPARSE_POINT makes it fail for a
    // dangling link too, instead of creating the file the link points at.
    HANDLE handle =
        CreateFileW(wideName("create", name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throwLastError("create", name);
    return std::make_unique<WindowsRecordFile>(handle, name, recordLength);
  }

  void remove(const std::string& entry) override {
    requireSameDirectory();
    const std::string name = nameOf(entry);
    if (!DeleteFileW(wideName("remove", name).c_str())) throwLastError("remove", name);
  }

  // MoveFileExW rather than ReplaceFileW. MoveFileExW with MOVEFILE_REPLACE_EXISTING is one
  // rename in the file system (NtSetInformationFile with ReplaceIfExists): at every instant the
  // category's name holds the whole old file or the whole new one, and a failure leaves both as
  // they were. ReplaceFileW is several steps inside; it keeps the old file's security and
  // attributes, but some of its failures (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 and its kin) leave
  // the old file moved away and the new one not yet in place. So the security and the attributes
  // (windows_security.h) are given to the new file first, while the old one is untouched, and the
  // rename is one step. MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk.
  void rename(const std::string& fromEntry, const std::string& toEntry) override {
    requireSameDirectory();
    const std::string from = nameOf(fromEntry);
    const std::string to = nameOf(toEntry);
    std::wstring wideFrom = wideName("rename", from);
    std::wstring wideTo = wideName("rename", to);
    if (files_.exists(to)) keepSecurityAndAttributes(to, from);
    const std::string detail = "to '" + to + "'";
    for (std::size_t attempt = 0;; ++attempt) {
      if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return;
      }
      DWORD error = GetLastError();
      if (!mayBeMomentary(error)) throwSystemError("rename", from, error, detail);
      if (attempt == kRenameRetryMilliseconds.size()) {
        throw OsError("rename", from, static_cast<int>(error), detail,
                      systemMessage(error) +
                          ", still after 4 seconds: another program has one of the two files "
                          "open, a virus scanner or an indexer perhaps, or the door");
      }
      Sleep(kRenameRetryMilliseconds[attempt]);
    }
  }

  // Nothing to do, so nothing to check: a directory handle cannot be flushed without write
  // access to the directory itself, and nothing needs it, since MOVEFILE_WRITE_THROUGH made the
  // rename durable before rename() returned.
  void sync() override {}

  // Whether a file can be created here is asked of the file system itself: a probe file of a
  // name no other process uses is created and, by FILE_FLAG_DELETE_ON_CLOSE, gone again as its
  // handle closes, even if the process dies in between. An AccessCheck against the directory's
  // security would miss what else refuses a create: a read-only medium, a network share's own
  // permissions, a full quota.
  bool canCreateFiles() override {
    requireSameDirectory();
    for (int attempt = 0; attempt < 8; ++attempt) {
      const std::string probe = nameOf("grtbook-" + std::to_string(GetCurrentProcessId()) + "-" +
                                       std::to_string(attempt) + ".prb");
      HANDLE handle = CreateFileW(wideName("create", probe).c_str(), GENERIC_WRITE | DELETE, 0,
                                  nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return true;
      }
      if (GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
  }

  // Windows has no sticky directories: who may create a file here may remove one.
  bool canRemove(const std::string& /*entry*/) override {
    requireSameDirectory();
    return true;
  }

  // The lock file, created here; see windows_lock_file.cpp.
  std::unique_ptr<DirectoryLock> lock() override {
    requireSameDirectory();
    return lockWithFile(nameOf(kLockFileName), path());
  }

 private:
  // What a step that only looks found, once the path is found to lead here still. When the step
  // fails, the path is looked at too: a directory gone from its path is the failure to report.
  template <typename Look>
  auto looked(Look look) -> decltype(look()) {
    std::optional<decltype(look())> found;
    try {
      found.emplace(look());
    } catch (const FileError&) {
      requireSameDirectory();
      throw;
    }
    requireSameDirectory();
    return std::move(*found);
  }

  // The path, followed as every step by name follows it, must lead to the directory held. A path
  // that leads nowhere now was renamed away too.
  void requireSameDirectory() {
    HANDLE handle = openToLookAt(wideName("examine", path()), 0);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        throw DirectoryReplaced(path());
      }
      throwSystemError("examine", path(), error);
    }
    Handle now(handle, path());
    if (infoOf(handle, path()).identity != info().identity) throw DirectoryReplaced(path());
  }

  WindowsFileSystem& files_;
  Handle directory_;
};

}  // namespace

std::shared_ptr<Directory> WindowsFileSystem::openDirectory(const std::string& directory) {
  HANDLE handle = openToLookAt(wideName("open the directory", directory), 0);
  if (handle == INVALID_HANDLE_VALUE) throwLastError("open the directory", directory);
  auto opened = std::make_shared<WindowsDirectory>(*this, handle, directory);
  if (opened->info().kind != FileInfo::Kind::kDirectory) {
    throw OsError("open the directory", directory, ERROR_DIRECTORY, "",
                  "The directory name is invalid.");
  }
  return opened;
}

// Alternate data streams are not carried, so there is nothing to refuse.
bool WindowsFileSystem::canSetAttribute(const std::string& /*name*/) { return true; }

// No program but an administrator's can give a file an owner of its choosing: the owner is kept
// where Windows allows it (windows_security.cpp), and the access list, which decides who may use
// the file, is kept always.
bool WindowsFileSystem::canGiveOwner(FileOwner /*owner*/) { return true; }

bool WindowsFileSystem::canGiveUser(std::uint32_t /*user*/) { return true; }

std::string WindowsFileSystem::ownerName(FileOwner /*owner*/) { return "the owner it had"; }

std::vector<std::string> WindowsFileSystem::listDirectory(const std::string& directory) {
  const std::string shown = directory.empty() ? "." : directory;
  const std::wstring pattern = wideName("open the directory", entryIn(shown, "*"));
  WIN32_FIND_DATAW entry{};
  // FindExInfoBasic: the long names only; the short 8.3 names are not looked up.
  HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return names;  // the root of an empty drive
    throwSystemError("open the directory", shown, error);
  }
  DWORD error = ERROR_NO_MORE_FILES;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(utf8FromWide(name));
  } while (FindNextFileW(search, &entry) || (error = GetLastError()) != ERROR_NO_MORE_FILES);
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) throwSystemError("read the directory", shown, error);
  return names;
}

std::string WindowsFileSystem::currentDirectory() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return ".";
  std::wstring path(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, path.data());
  if (written == 0 || written >= length) return ".";
  path.resize(written);
  return utf8FromWide(path);
}

std::string_view pathSeparators() { return "\\/"; }

// A drive with its separator ("C:\") or without ("C:", that drive's current directory), the
// current drive's root (a lone separator) and a network share ("\\server\share\"); Windows
// takes '/' for a backslash in each of them.
std::size_t pathRootLength(std::string_view path) {
  auto separatorAt = [&](std::size_t i) {
    return i < path.size() && isSeparator(static_cast<wchar_t>(path[i]));
  };
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return separatorAt(2) ? 3 : 2;
  }
  if (separatorAt(0) && separatorAt(1)) {
    // A network share: the server's name and the share's are both part of the root.
    std::size_t end = 2;
    for (int part = 0; part < 2; ++part) {
      while (end < path.size() && !separatorAt(end)) ++end;
      if (end < path.size()) ++end;
    }
    return end;
  }
  return separatorAt(0) ? 1 : 0;
}

}  // namespace grt
