#pragma once

// Reads every category file before anything is shown or asked, and refuses the whole run when
// any of them is not a card file that can be converted without losing a card.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cards/card_layouts.h"
#include "cards/category_lookup.h"
#include "cards/direction.h"
#include "platform/files.h"

namespace grt {

// One category as the scan found it: everything its conversion needs to find the file again and
// to tell whether it is still the file that was checked.
struct CategoryStatus {
  int number = 0;        // k: the file is catK.dat
  std::string fileName;  // catK.dat as it is on disk (CAT1.DAT, say), as messages name it
  // The file to replace: the file a symbolic link leads to, or fileName itself.
  std::string path;
  std::string directoryPath;  // path's directory, as messages name it
  // That directory, opened once by the scan: the conversion works in it and nowhere else, whatever
  // is renamed along the path in the meantime, and writes its temporary file there. Only
  // categories scanCategory found have it.
  std::shared_ptr<Directory> directory;
  Direction direction = Direction::kUpgrade;  // the way the run converts
  CategoryLayout layout = CategoryLayout::kOld;
  std::int32_t activeCount = 0;  // the cards its conversion carries
  FileInfo info;                 // the file at path when it was checked
  // The number of an earlier category whose file, the same entry of the same directory, this
  // one's is too (cat2.dat a symbolic link to cat1.dat), or 0. Such a file is converted, and its
  // cards counted, once: with that category. Hard links are names of their own.
  int sameFileAs = 0;
};

// True when the category's file is in the layout its run converts from, and is not converted
// with an earlier category.
bool needsConversion(const CategoryStatus& category);

struct ScanResult {
  std::vector<CategoryStatus> categories;  // categories 1 to n
  std::int32_t totalActive = 0;            // active cards still to convert
  int categoriesToConvert = 0;
};

// Every problem found by the scan, one message per line, each naming its file.
class ScanError : public std::runtime_error {
 public:
  explicit ScanError(const std::vector<std::string>& problems);
};

// Reads which layout the file of that name is in, and its count, as card_layouts.h reads them, the
// same way in both directions; `direction` words the reason a file is refused. Throws DataError
// naming the file and what is wrong, or OsError. Only what the file is, is looked at, not whether
// this run could replace it: number, path and directory are left for the caller.
CategoryStatus readCategoryFile(FileSystem& files, const std::string& fileName,
                                Direction direction = Direction::kUpgrade);

// Where category k's file is: its name in the current directory, and the file a link leads to.
struct CategoryName {
  std::string fileName;  // catK.dat as it is on disk
  std::string path;      // the file to replace: fileName, or the file its links lead to
  // The file at path whose owner the links were weighed against; none when fileName is no link.
  std::optional<FileIdentity> linkedFile;
};
CategoryName findCategory(FileSystem& files, int k);
// The same among the current directory's entries as listed once for the whole scan.
CategoryName findCategory(FileSystem& files, int k, const DirectoryListing& listing);

// The scan of category k, made on `name.path` as an entry of `directory`, the directory the scan
// opened for it: the file is the very file its links were weighed against, it is read as
// readCategoryFile reads it, and, when it is in the layout its run converts from, this run can
// replace it (requireReplaceable, category_replacement.h). Throws DataError or OsError naming the
// file and what is wrong. The header's count alone would not do: a file that is not whole
// records, that holds fewer active cards than it counts or that is already converted would become
// a file that loses or invents cards.
CategoryStatus scanCategoryIn(FileSystem& files, int k, const CategoryName& name,
                              const std::shared_ptr<Directory>& directory, Direction direction);

// Everything the conversion of category k relies on: finds its file (findCategory), opens the
// directory of the file it leads to, and scans it there (scanCategoryIn). A problem with the file
// a link leads to is named by the link.
CategoryStatus scanCategory(FileSystem& files, int k, Direction direction = Direction::kUpgrade);
// The same, finding the file among the entries listed for the whole scan.
CategoryStatus scanCategory(FileSystem& files, int k, Direction direction,
                            const DirectoryListing& listing);

// Called with each directory a category file lies in, once per directory, after every name is
// resolved and before any category file is read: the run takes each directory's lock here, so that
// no file is read, and no file judged, while another run may be writing it.
using BeforeReading = std::function<void(Directory& directory)>;

// Scans categories 1 to n: finds every file first (its links followed), opens each directory they
// lie in once, hands those to beforeReading, and only then reads the files. Throws ScanError
// listing every problem when there is any. A file that two categories lead to is counted with the
// first of them.
ScanResult scanCategories(FileSystem& files, int n, Direction direction = Direction::kUpgrade,
                          const BeforeReading& beforeReading = {});
// The same, finding the files among the current directory's entries as listed once for the run.
ScanResult scanCategories(FileSystem& files, const DirectoryListing& listing, int n,
                          Direction direction, const BeforeReading& beforeReading);

// Throws DataError naming both when the configuration file (after its links) is the temporary
// file of a category the scan found to convert: the conversion would remove it.
void refuseConfigurationAsTempFile(FileSystem& files, const std::string& configuration,
                                   const ScanResult& scan);

}  // namespace grt
