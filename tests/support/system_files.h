#pragma once

// The file system of the machine the tests run on, under one name for the tests that hold on
// every system; the system's own words for a missing and an existing file and a directory; how many
// files the process has open; whether a category file held for its conversion keeps the door out;
// and whether names are kept exactly as given.

#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
#include "platform/windows/windows_error.h"
#include "platform/windows/windows_files.h"
namespace grt {
using SystemFileSystem = WindowsFileSystem;
inline std::string missingFileReason() { return systemMessage(ERROR_FILE_NOT_FOUND); }
inline std::string existingFileReason() { return systemMessage(ERROR_FILE_EXISTS); }
// Windows says only "Access is denied" for a folder opened as a file; the program adds why.
inline std::string directoryReason() {
  return systemMessage(ERROR_ACCESS_DENIED) + ": it is a folder, not a file";
}
inline int openFileCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return static_cast<int>(count);
}
// The share mode keeps every writer out while the file is held.
constexpr bool kHeldCategoryKeepsWritersOut = true;
// Names differing only in case are one name, and a trailing blank is dropped.
constexpr bool kNamesAreExact = false;
}  // namespace grt
#else
#include <dirent.h>

#include "platform/posix/posix_files.h"
namespace grt {
using SystemFileSystem = PosixFileSystem;
inline std::string missingFileReason() { return std::strerror(ENOENT); }
inline std::string existingFileReason() { return std::strerror(EEXIST); }
inline std::string directoryReason() { return std::strerror(EISDIR); }
inline int openFileCount() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
  ::closedir(dir);
  return count;
}
// Nothing keeps a writer out; the checks before the rename see what it wrote.
constexpr bool kHeldCategoryKeepsWritersOut = false;
constexpr bool kNamesAreExact = true;
}  // namespace grt
#endif

namespace grt {
// A category file that is not there: the name lookup, the same on every system, says so in the C
// library's words.
inline std::string missingCategoryReason() { return std::strerror(ENOENT); }
}  // namespace grt
