#pragma once

// Active cards behind a header's count. The door shows a category's first `count` active cards
// and no more, and either conversion carries exactly those; a file may hold more active cards
// behind them, which nobody sees. The inspector says so wherever it speaks of such a file.

#include <cstdint>
#include <string>

namespace grt {

// "2 active cards lie behind the header's count of 1: the door does not show them and the
// conversion does not carry them".
std::string uncountedCardsText(std::int32_t uncounted, std::int32_t count);

}  // namespace grt
