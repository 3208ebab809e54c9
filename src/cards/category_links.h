#pragma once

// Where a category's symbolic links may lead. Run by root in the door's directory, the program
// must not let a link of the door's user lead it to a file that user does not own: it would
// replace, say, one of root's scripts with a card file. So every link on the way to a category's
// file must belong to root, to the user running the program, or to the owner of the file it
// finally leads to (the rule of the kernel's protected_symlinks and of systemd's CHASE_SAFE).

#include <optional>
#include <string>

#include "platform/files.h"

namespace grt {

// Checks the links that lead the category file `fileName` to `path`, the file they end at, and
// returns that file's identity, for requireFileOfLinks to hold the file read to it. Throws
// DataError naming the first link that fails the rule, its owner and the file's owner.
FileIdentity refuseForeignLinks(FileSystem& files, const std::string& fileName,
                                const std::string& path);

// Throws DataError unless `found`, the file the category's name leads to now, is `checked`, the
// one whose links were checked: a directory along the way swapped in the meantime leads elsewhere.
void requireFileOfLinks(const std::string& fileName, const std::optional<FileIdentity>& checked,
                        const FileInfo& found, const std::string& program);

}  // namespace grt
