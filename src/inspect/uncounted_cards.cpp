/*
 * Builds the inspector's sentence about active cards behind a header's count; the verb and the
 * pronoun follow whether exactly one card is uncounted.
 */
#include "inspect/uncounted_cards.h"

#include "text/message_text.h"

namespace grt {

std::string uncountedCardsText(std::int32_t uncounted, std::int32_t count) {
  // Only 1 takes the singular; 0 and 2 alike take the plural.
  const bool one = uncounted == 1;
  return groupedCountOf(uncounted, "active card") + (one ? " lies" : " lie") +
         " behind the header's count of " + withThousandsSeparators(count) +
         (one ? ": the door does not show it and the conversion does not carry it"
              : ": the door does not show them and the conversion does not carry them");
}

}  // namespace grt
