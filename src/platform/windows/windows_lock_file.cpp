#include "platform/windows/windows_lock_file.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/lock_file_text.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

// The lock file is created with CREATE_NEW, not hidden (cmd's del leaves hidden files alone, and
// the advice to remove a stale one says only to delete it), and held open for the run with the
// share mode FILE_SHARE_READ: while one run holds it no other process can open it for writing or
// delete it, on this machine or, through the file server, on any other node of a share; others may
// read who holds it. The run that created it deletes it as its lock ends, through its own handle.
// It is never opened delete-on-close: a file of that name the run did not create (a configuration
// file, another program's file) is never deleted. A file left by a run of this machine whose
// process has ended (killed, or the machine cut off) and that nobody holds open is taken over
// and, not being this run's creation, left in place at the end, naming this run. The directory's
// own handle cannot be the lock: the only accesses that share modes guard are read, write and
// delete, and a directory opened with any of them unshared refuses, besides a second run, every
// listing of the directory or the opening of its parent that MoveFileExW makes to replace a file
// in it, the program's own replacement included.

namespace grt {

namespace {

constexpr std::array<DWORD, 4> kRetryMilliseconds{1, 10, 100, 400};
constexpr DWORD kLongestLockText = 4096;

std::string hostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return "this machine";
  return utf8FromWide(std::wstring(name, size));
}

// A FILETIME as one number of 100-nanosecond ticks since 1601.
std::int64_t ticksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

// Seconds since 1970 (UTC).
std::int64_t now() {
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  return ticksOf(time) / 10'000'000LL - 11'644'473'600LL;
}

// The id Windows gives its installation (MachineGuid), read from the 64-bit registry whatever
// this program's own width; "" where there is none.
std::string machineId() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return "";
  }
  wchar_t value[64] = {};
  DWORD type = 0;
  DWORD size = sizeof value - sizeof value[0];
  const LONG result =
      RegQueryValueExW(key, L"MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return "";
  return utf8FromWide(value);  // ends within the buffer: it was read into one size shorter
}

// Windows keeps no boot id: the boot's time in seconds since 1970 stands for it, the clock less
// the time since the boot. The two drift apart a little, which the judging allows for.
std::string bootId() {
  return std::to_string(now() - static_cast<std::int64_t>(GetTickCount64() / 1000));
}

// When a process started, in 100-nanosecond ticks since 1601; nullopt when it cannot be asked.
std::optional<std::int64_t> creationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
  return ticksOf(created);
}

// This run as its lock file names it. Windows has a single process id space.
LockFileOwner thisRun() {
  return {hostName(),
          machineId(),
          bootId(),
          "",
          static_cast<std::int64_t>(GetCurrentProcessId()),
          creationTime(GetCurrentProcess()).value_or(0),
          now()};
}

// A process of this machine, if it has that id and has not ended. One of another user that may
// not be asked exists all the same. This process's own lock file is one it no longer holds: it
// never locks a directory twice.
ProcessSeen lookAt(std::int64_t process) {
  if (process == static_cast<std::int64_t>(GetCurrentProcessId()) || process > 0xFFFFFFFFLL) {
    return {};
  }
  HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  if (handle == nullptr) return {GetLastError() == ERROR_ACCESS_DENIED, std::nullopt};
  DWORD code = 0;
  ProcessSeen seen;
  seen.exists = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
  if (seen.exists) seen.start = creationTime(handle);
  CloseHandle(handle);
  return seen;
}

// Whether only this machine reaches the open file: on a drive of its own, not a network share
// (which the final path names by \\?\UNC\).
bool onLocalFileSystem(HANDLE file) {
  wchar_t path[MAX_PATH + 16] = {};
  const DWORD length =
      GetFinalPathNameByHandleW(file, path, MAX_PATH + 16, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= MAX_PATH + 16) return false;
  return !std::wstring_view(path, length).starts_with(L"\\\\?\\UNC\\");
}

std::string readAll(HANDLE handle) {
  std::string text(kLongestLockText, '\0');
  DWORD got = 0;
  if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !ReadFile(handle, text.data(), kLongestLockText, &got, nullptr)) {
    return "";
  }
  text.resize(got);
  return text;
}

// The text of a lock file another process holds, opened so as to share whatever it holds;
// nullopt when it is gone.
std::optional<std::string> readHeld(const std::wstring& wide) {
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
    return "";
  }
  std::string text = readAll(handle);
  CloseHandle(handle);
  return text;
}

// Replaces what the open file holds with the text and writes it through to the disk or server.
bool writeText(HANDLE handle, const std::string& text) {
  DWORD put = 0;
  return SetFilePointer(handle, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
         SetEndOfFile(handle) &&
         WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) &&
         put == text.size() && FlushFileBuffers(handle);
}

void deleteThroughHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

class WindowsLockFile : public DirectoryLock {
 public:
  WindowsLockFile(HANDLE handle, bool created) : handle_(handle), created_(created) {}
  WindowsLockFile(const WindowsLockFile&) = delete;
  WindowsLockFile& operator=(const WindowsLockFile&) = delete;
  ~WindowsLockFile() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    // Held unshared for writing and deleting since this run created it, so it is still this
    // run's file.
    if (created_) deleteThroughHandle(handle_);
    CloseHandle(handle_);
  }
  bool holdsLockFile() const override { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;  // INVALID_HANDLE_VALUE for the lock that holds nothing
  bool created_;
};

// `file`, when given, is the lock file, open: a file that cannot be opened is judged as on a
// share, where no run is taken for an earlier boot's.
LockHolder holderOf(const std::string& text, const std::string& lockName,
                    HANDLE file = INVALID_HANDLE_VALUE) {
  const bool local = file != INVALID_HANDLE_VALUE && onLocalFileSystem(file);
  return lockHolderOf(text, lockName, {thisRun(), now(), local, lookAt});
}

[[noreturn]] void refuse(LockHolder holder) { throw DirectoryHeld(std::move(holder)); }

}  // namespace

std::unique_ptr<DirectoryLock> lockWithFile(const std::string& lockName,
                                            const std::string& directory) {
  const std::wstring wide = wideName("lock the directory", lockName);
  const std::string text = lockFileText(thisRun());
  for (std::size_t attempt = 0;; ++attempt) {
    const bool lastAttempt = attempt == kRetryMilliseconds.size();
    HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      if (!writeText(handle, text)) {
        const DWORD error = GetLastError();
        deleteThroughHandle(handle);
        CloseHandle(handle);
        throwSystemError("write the lock file", lockName, error);
      }
      return std::make_unique<WindowsLockFile>(handle, true);
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        const DWORD openError = GetLastError();
        if (openError == ERROR_FILE_NOT_FOUND && !lastAttempt) continue;  // gone meanwhile
        if (openError == ERROR_SHARING_VIOLATION) {
          // Held open: by a run, here or on another node, or by another program.
          LockHolder holder = holderOf(readHeld(wide).value_or(""), lockName);
          if (!holder.running()) {
            holder.kind = LockHolder::Kind::kHeldOpen;
          }
          refuse(holder);
        }
        if (openError == ERROR_ACCESS_DENIED && !lastAttempt) {
          // Being deleted as its last holder lets go, or read-only, or a directory.
          Sleep(kRetryMilliseconds[attempt]);
          continue;
        }
        if (openError == ERROR_ACCESS_DENIED || openError == ERROR_FILE_NOT_FOUND) {
          refuse(holderOf("", lockName));
        }
        throwSystemError("open the lock file", lockName, openError);
      }
      // Nobody holds it open.
      const LockHolder holder = holderOf(readAll(handle), lockName, handle);
      if (holder.ended()) {
        if (!writeText(handle, text)) {
          const DWORD writeError = GetLastError();
          CloseHandle(handle);
          throwSystemError("write the lock file", lockName, writeError);
        }
        return std::make_unique<WindowsLockFile>(handle, false);
      }
      CloseHandle(handle);
      refuse(holder);
    }
    const bool lockFileThere = GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (lockFileThere) {
      // Being deleted as its last holder lets go, or a directory of that name. Whatever the
      // create said, a lock file there is another's: no run goes on without a look at it.
      if (lastAttempt) refuse(holderOf("", lockName));
      Sleep(kRetryMilliseconds[attempt]);
      continue;
    }
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
        error == ERROR_NOT_SUPPORTED) {
      // This user can create nothing here, so this run writes nothing here either: the scan
      // refuses every category file in the directory. Nothing needs keeping out.
      return std::make_unique<WindowsLockFile>(INVALID_HANDLE_VALUE, false);
    }
    throwSystemError("lock the directory", directory, error);
  }
}

}  // namespace grt
