#pragma once

// What the scan can see before the question of a file system that will not let a run keep a
// category file as it is: a network share or a FUSE file system whose login may not give the new
// file the old one's owner, or whose extended attributes cannot be read. Local file systems this
// program knows are taken at their word; on any other the server is asked.

#include <optional>
#include <string>

namespace grt {

// The file system's type as the mount table names it ("fuse.sshfs", "nfs4", "cifs"), for the
// file at path; "" when it is one this program knows to keep owners, modes, attributes and
// inode numbers as a local disk does.
std::string shareTypeOf(const std::string& path);

// The refusal for the file at path, in one message that names the share's type and says what to
// do and that nothing was changed; nullopt when nothing is in the way.
std::optional<std::string> shareProblem(const std::string& path);

// For a directory open at fd whose file system failed with that error number: when the error is
// one a file system gives once it no longer answers (EIO, ENOTCONN, ESTALE and the network's
// own), what to check, naming the share's type from the mount table; nullopt otherwise. Reads
// only what the kernel keeps of the open descriptor and its mount, never the file system.
std::optional<std::string> noLongerAnsweringAt(int fd, int errorNumber);

}  // namespace grt
