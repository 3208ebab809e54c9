#pragma once

// Reads every category file before anything is shown or asked, and refuses the whole run when
// any of them is not a card file that can be converted without losing a card.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"

namespace grt {

enum class CategoryLayout {
  kOld,        // 594-byte records, to be converted
  kConverted,  // exactly what this program writes: left as it is
};

struct CategoryStatus {
  std::string fileName;
  CategoryLayout layout = CategoryLayout::kOld;
  std::int32_t activeCount = 0;  // the header's count
};

struct ScanResult {
  std::vector<CategoryStatus> categories;  // categories 1 to n
  std::int32_t totalActive = 0;            // active cards still to convert
};

// Every problem found by the scan, one message per line, each naming its file.
class ScanError : public std::runtime_error {
 public:
  explicit ScanError(std::vector<std::string> problems);
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

// The status of record 1 of category k's file, read in the old layout.
std::int16_t readActiveCount(FileSystem& files, int k);

// Recognises the layout of one category file and checks that it can be converted. Throws
// DataError naming the file and what is wrong, or OsError.
CategoryStatus examineCategoryFile(FileSystem& files, const std::string& fileName);

// Examines categories 1 to n; throws ScanError listing every problem when there is any.
ScanResult scanCategories(FileSystem& files, int n);

}  // namespace grt
