#pragma once

#include <functional>

namespace grt {

// Told after each card a conversion writes, so that the run can say how far it has come. Empty
// when nobody asks.
using CardWritten = std::function<void()>;

}  // namespace grt
