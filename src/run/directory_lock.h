#pragma once

// Only one run at a time may work on a directory's card files, on this machine or on any other
// that reaches them through a network share: a second one would take the first one's temporary
// file for a leftover. The lock is held until the run ends, however it ends.

#include <memory>
#include <string>

#include "cards/direction.h"
#include "platform/files.h"

namespace grt {

// The lock of the directory held, or a refusal that says truly who holds it and what to do, and
// that nothing was changed.
std::unique_ptr<DirectoryLock> lockOrRefuse(Directory& directory, Direction direction);

// The refusal's text for a lock that `holder` holds.
std::string heldMessage(const LockHolder& holder, const std::string& directory,
                        Direction direction);

// Refuses a configuration file (after its links) named as the lock file, which a run would find
// in its way and never remove: the message says to rename it.
void refuseConfigurationAsLockFile(FileSystem& files, const std::string& configuration,
                                   Direction direction);

}  // namespace grt
