/*
 * Plugs the per-card copy into replaceCategory, which checks the file again, writes its
 * replacement and commits it; only the upgrade takes codes from the shared stamps.
 */
#include "cards/category_conversion.h"

#include "cards/card_copies.h"
#include "cards/category_replacement.h"

namespace grt {

void convertCategory(FileSystem& files, CardStamps& stamps, const CategoryStatus& scanned,
                     const CardWritten& written) {
  replaceCategory(
      files, scanned,
      [&stamps, &written](RecordFile& input, RecordFile& output, const CategoryStatus& category) {
        if (category.direction == Direction::kUpgrade) {
          copyCardsForward(input, output, category.activeCount, stamps, written);
        } else {
          copyCardsBack(input, output, category.activeCount, written);
        }
      });
}

}  // namespace grt
