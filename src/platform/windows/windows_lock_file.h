#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace grt {

// The lock file kLockFileName at `lockName` (the path `directory` names it by), as
// Directory::lock describes it; see windows_lock_file.cpp.
std::unique_ptr<DirectoryLock> lockWithFile(const std::string& lockName,
                                            const std::string& directory);

}  // namespace grt
