#pragma once

#include <windows.h>

#include <string>

namespace grt {

// Windows' own text for an error code, in UTF-8, without the line end and the full stop that
// FormatMessage puts after it, so that it reads in a message as strerror's text does.
std::string systemMessage(DWORD errorCode);

// What a message says for the code: Windows' own text, or for a file that another program holds
// open, what to do about it.
std::string reasonFor(DWORD errorCode);

// Throws the OsError for GetLastError(), or for the code given, with reasonFor's words.
[[noreturn]] void throwLastError(const std::string& operation, const std::string& fileName,
                                 const std::string& detail = "");
[[noreturn]] void throwSystemError(const std::string& operation, const std::string& fileName,
                                   DWORD errorCode, const std::string& detail = "");

}  // namespace grt
