#pragma once

#include <sys/stat.h>

namespace grt {

// A file's attributes as its file system holds them now, past what this machine caches: a network
// or FUSE file system asks its server again (statx with AT_STATX_FORCE_SYNC), where stat may give
// the size and time it saw seconds ago. `entry` and `flags` are fstatat's (AT_EMPTY_PATH for the
// open file `directory` itself). Returns 0, or -1 with errno set.
int freshStatus(int directory, const char* entry, int flags, struct stat& st);

}  // namespace grt
