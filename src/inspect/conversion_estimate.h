#pragma once

// How long a conversion will take. By default the converter gives each active card the date and
// time of its own second, so it spends about one second per card: an operator needs to know
// beforehand whether that means minutes or hours. With --backdate nothing waits.

#include <cstdint>
#include <string>

#include "cards/date_code.h"
#include "cards/highest_date_code.h"

namespace grt {

// "1,234 active cards in 12 categories: converting them takes about 21 minutes, or with --backdate
// about as long as copying the files". The time is one second per card: under a minute in seconds,
// under an hour (59.5 minutes rounded) in minutes, above that in hours and minutes, each rounded to
// the nearest.
//
// When the highest believed code of the converted files (`codes`) lies after `clock`, the new codes
// go on from it, one second apart, ahead of the clock, and grtbook-upgrade refuses --backdate: the
// line says so, and how far ahead, in place of the --backdate estimate.
std::string conversionEstimateLine(std::int64_t activeCards, int categories,
                                   const DatabaseCodes& codes = {},
                                   const DateCodeParts& clock = {});

}  // namespace grt
