#include "platform/posix/fresh_status.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/sysmacros.h>

namespace grt {

int freshStatus(int directory, const char* entry, int flags, struct stat& st) {
  struct statx sx {};
  if (::statx(directory, entry, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &sx) != 0) {
    // A kernel older than statx (or an emulator without it) has only the cached answer.
    if (errno == ENOSYS) return ::fstatat(directory, entry, &st, flags);
    return -1;
  }
  st = {};
  st.st_mode = sx.stx_mode;
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_nlink = sx.stx_nlink;
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_mtim.tv_sec = sx.stx_mtime.tv_sec;
  st.st_mtim.tv_nsec = sx.stx_mtime.tv_nsec;
  st.st_ctim.tv_sec = sx.stx_ctime.tv_sec;
  st.st_ctim.tv_nsec = sx.stx_ctime.tv_nsec;
  return 0;
}

}  // namespace grt
