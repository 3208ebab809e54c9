#pragma once

// How the machine spells a path, for the code that takes one apart. Paths are joined with the
// separator the directory is already spelled with, the machine's own ('/', or '\\' on Windows)
// when it has none; a path the system itself hands back (the end of a link chain) is spelled its
// own way.

#include <cstddef>
#include <string>
#include <string_view>

namespace grt {

// The characters that separate a path's parts, the machine's own first: "/" on POSIX; "\\/" on
// Windows.
std::string_view pathSeparators();
// How many characters at the start of the path name its root, separator included ("/", "C:\",
// "\\server\share\"), or a drive without one ("C:"); 0 for a relative path.
std::size_t pathRootLength(std::string_view path);

// `name` inside `directory`; the empty directory is the current one and adds nothing. A directory
// that ends with its separator (a root such as "/" or "C:\") gets no second one.
std::string pathInDirectory(const std::string& directory, const std::string& name);

// The directory part of a path; "." for a bare name. A root keeps its separator: the directory
// of "/cat1.dat" is "/", and of "C:\cat1.dat" it is "C:\", not the current directory of drive C.
std::string directoryOf(const std::string& path);

// The last part of a path, the name of its entry in directoryOf(path): "cat1.dat" for
// "shared/cat1.dat".
std::string entryOf(const std::string& path);

}  // namespace grt
