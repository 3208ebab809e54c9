#pragma once

// How the machine spells a path, for the code that takes one apart. Paths are joined with '/',
// which every supported system reads; a path the system itself hands back (the end of a link
// chain) is spelled its own way.

#include <cstddef>
#include <string_view>

namespace grt {

// The characters that separate a path's parts: "/" on POSIX; "\\/" on Windows.
std::string_view pathSeparators();
// How many characters at the start of the path name its root, separator included ("/", "C:\",
// "\\server\share\"), or a drive without one ("C:"); 0 for a relative path.
std::size_t pathRootLength(std::string_view path);

}  // namespace grt
