#pragma once

// The mistake an operator most easily makes with --compare: the backup and the live directory
// given the wrong way round, which turns a check of the upgrade into a check of a downgrade that
// never happened, and fails on every inactive card the upgrade rightly dropped.

#include <optional>
#include <string>

#include "platform/files.h"

namespace grt {

// After a comparison of OLD and NEW that failed: a line saying that the names may be the wrong way
// round when the other order passes (NEW holds the older layout, and OLD is exactly its
// conversion), with the command that does; nullopt otherwise. Only reads.
std::optional<std::string> swappedOrderNote(FileSystem& files, const std::string& oldPath,
                                            const std::string& newPath);

}  // namespace grt
