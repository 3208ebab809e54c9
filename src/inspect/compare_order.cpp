#include "inspect/compare_order.h"

#include <exception>
#include <vector>

#include "inspect/conversion_check.h"

namespace grt {

std::optional<std::string> swappedOrderNote(FileSystem& files, const std::string& oldPath,
                                            const std::string& newPath) {
  Comparison swapped;
  try {
    swapped = compareBoth(files, newPath, oldPath);
  } catch (const std::exception&) {
    return std::nullopt;  // the other order cannot be compared either
  }
  // The note says that NEW holds the older layout and OLD its conversion: only an upgrade that
  // passes in the other order shows that. A downgrade that passes there (converted files that
  // hold no inactive card, after a stopped run) shows nothing of the kind.
  if (swapped.direction != Direction::kUpgrade || swapped.checks.empty()) return std::nullopt;
  for (const FileCheck& check : swapped.checks) {
    if (!check.carried) return std::nullopt;
  }
  return "the names may be the wrong way round: '" + newPath + "' holds the older layout, and '" +
         oldPath +
         "' is exactly its conversion; the backup comes first: grtbook-inspect --compare " +
         newPath + " " + oldPath;
}

}  // namespace grt
