#pragma once

// Writing all of a text to a console or a file handle, for the screens and the programs' lines.

#include <windows.h>

#include <string_view>

namespace grt {

// The text, as UTF-16, to a console, in pieces the console takes; false when the console is gone.
bool writeAllToConsole(HANDLE console, std::wstring_view text);

// The bytes to a file or a pipe; false when they could not all be written.
bool writeAllToFile(HANDLE file, std::string_view bytes);

}  // namespace grt
