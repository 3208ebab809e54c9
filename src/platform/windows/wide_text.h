#pragma once

#include <string>
#include <string_view>

namespace grt {

// Names and texts are UTF-8 inside the program and UTF-16 at the Windows interface.

// The UTF-16 form of a UTF-8 file name; throws an OsError naming the operation when the name is
// not valid UTF-8, rather than letting Windows open some other file.
std::wstring wideName(const std::string& operation, const std::string& name);

// UTF-16 to UTF-8 and back; invalid sequences become U+FFFD.
std::string utf8FromWide(std::wstring_view text);
std::wstring wideFromUtf8(std::string_view text);

// The text in a Windows code page (437, 850, 1252, ...; 65001 is UTF-8), for output that is read
// in that page: each character the page lacks becomes '?', never a look-alike that Windows
// would pick for it.
std::string textInCodePage(std::wstring_view text, unsigned codePage);

}  // namespace grt
