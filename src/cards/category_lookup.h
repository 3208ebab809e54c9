#pragma once

// Finds a category's file as the door would. The door is a DOS program: DOS keeps no case in
// file names, so a database copied from a DOS or Windows machine or a FAT disk often holds
// CAT1.DAT where the door's own name is cat1.dat. The lookup takes such a file as it is, and
// renames nothing.

#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"

namespace grt {

// A directory's entries, listed once for every category looked up in it.
struct DirectoryListing {
  std::string directory;           // empty: the current directory
  std::vector<std::string> names;  // without "." and ".."
  std::optional<OsError> failure;  // why it could not be listed, though it may be searched
};
DirectoryListing listCategoryDirectory(FileSystem& files, const std::string& directory);

// The path of category k's file in `directory` (empty: the current directory), its name as it is
// on disk: categoryFileName(k) when that entry exists, of any kind, else the one entry whose name
// equals it but for ASCII case. Throws OsError ("cannot open 'cat1.dat': No such file or
// directory") when there is none, and DataError naming them all when two or more entries differ
// only in case, since nothing tells which of them the door reads.
std::string findCategoryFile(FileSystem& files, const std::string& directory, int k);
// The same among the entries listed before.
std::string findCategoryFile(FileSystem& files, const DirectoryListing& listing, int k);

}  // namespace grt
