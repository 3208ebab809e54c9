#pragma once

// Active cards behind a header's count. The door shows a category's first `count` active cards
// and no more, and the conversion carries exactly those; an old file may hold more active cards
// behind them, which nobody sees. The inspector says so wherever it speaks of such a file.

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace grt {

// The active cards of an old-layout file that lie behind its first `count` active ones.
std::int32_t uncountedActiveCards(FileSystem& files, const std::string& fileName,
                                  std::int32_t count);

// "2 active cards lie behind the header's count of 1: the door does not show them and the
// conversion does not carry them".
std::string uncountedCardsText(std::int32_t uncounted, std::int32_t count);

}  // namespace grt
