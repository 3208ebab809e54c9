#pragma once

#include <string>

#include "cards/direction.h"

namespace grt {

// What `grtbook-upgrade --help` or `grtbook-downgrade --help` prints: how to call it, what it
// does, its exit statuses and where the manual is. Every line fits 79 columns.
std::string helpText(Direction direction);

}  // namespace grt
