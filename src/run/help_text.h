#pragma once

#include <string>

namespace grt {

// What `grtbook-upgrade --help` prints: how to call it, what it does, its exit statuses and where
// the manual is.
std::string upgradeHelpText();

}  // namespace grt
