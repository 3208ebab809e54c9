#pragma once

// The file system of the machine the tests run on, under one name for the tests that hold on
// every system, and the system's own words for a missing file.

#include <string>

#ifdef _WIN32
#include "platform/windows/windows_error.h"
#include "platform/windows/windows_files.h"
namespace grt {
using SystemFileSystem = WindowsFileSystem;
inline std::string missingFileReason() { return systemMessage(ERROR_FILE_NOT_FOUND); }
}  // namespace grt
#else
#include <cerrno>
#include <cstring>

#include "platform/posix/posix_files.h"
namespace grt {
using SystemFileSystem = PosixFileSystem;
inline std::string missingFileReason() { return std::strerror(ENOENT); }
}  // namespace grt
#endif
