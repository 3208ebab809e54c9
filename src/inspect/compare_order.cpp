#include "inspect/compare_order.h"

#include <exception>
#include <vector>

#include "inspect/conversion_check.h"

namespace grt {

std::optional<std::string> swappedOrderNote(FileSystem& files, const std::string& oldPath,
                                            const std::string& newPath) {
  std::vector<FileCheck> checks;
  try {
    checks = compareConversion(files, newPath, oldPath);
  } catch (const std::exception&) {
    return std::nullopt;  // the other order cannot be compared either
  }
  if (checks.empty()) return std::nullopt;
  for (const FileCheck& check : checks) {
    if (!check.carried) return std::nullopt;
  }
  return "the names may be the wrong way round: '" + newPath + "' holds the older layout, and '" +
         oldPath +
         "' is exactly its conversion; the backup comes first: grtbook-inspect --compare " +
         newPath + " " + oldPath;
}

}  // namespace grt
