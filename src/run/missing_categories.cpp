/*
 * Names the category files the current directory lacks and rewrites the errors about them.
 * missingCategories asks the lookup for every category and keeps the numbers whose error reads
 * exactly as a not-found open. refuseWhenNoCategoryIsHere turns the case where every file is
 * absent into one message. withMissingNamed swaps each such line in a scan's error for one that
 * names the category and the configuration file.
 */
#include "run/missing_categories.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "cards/card_records.h"
#include "cards/category_lookup.h"
#include "platform/errors.h"
#include "text/message_text.h"

namespace grt {

namespace {

// What the scan says of a category file it cannot find: the lookup's own error.
std::string notFoundLine(int k) { return OsError("open", categoryFileName(k), ENOENT).what(); }

}  // namespace

// A category counts as missing only when the lookup's OsError text equals notFoundLine(k). Any
// other OsError, and any FileError, leaves the category off the list, for the scan to report.
std::vector<int> missingCategories(FileSystem& files, const DirectoryListing& listing, int n) {
  std::vector<int> missing;
  for (int k = 1; k <= n; ++k) {
    try {
      findCategoryFile(files, listing, k);
    } catch (const OsError& error) {
      if (error.what() == notFoundLine(k)) missing.push_back(k);
    } catch (const FileError&) {
      // Any other problem is the scan's to report.
    }
  }
  return missing;
}

// `missing` must come from missingCategories with the same count, so its size equals n only when
// no file is present. An empty configuration (n == 0) is left for the later steps.
void refuseWhenNoCategoryIsHere(FileSystem& files, const std::vector<int>& missing,
                                const DoorConfig& config, const std::string& configuration) {
  const int n = static_cast<int>(config.categories.size());
  if (n == 0 || static_cast<int>(missing.size()) != n) return;
  const std::string names =
      n == 1 ? categoryFileName(1) : categoryFileName(1) + " to " + categoryFileName(n);
  throw std::runtime_error(
      "no category file is in the current directory, " + files.currentDirectory() + ": '" +
      configuration + "' names " + countOf(n, "category", "categories") + ", whose " +
      (n == 1 ? "file is " : "files are ") + names +
      "\n"
      "it works on the card files of the current directory: change to the door's directory (cd) "
      "and run it there");
}

// Splits what() at each newline and keeps every piece, so a trailing newline gives a last empty
// line and empty text gives one empty line. Example: "a\nb" gives "a" and "b", and "a\n" gives "a"
// and "". Every other line is kept as it was.
ScanError withMissingNamed(const ScanError& error, const std::vector<int>& missing,
                           const DoorConfig& config, const std::string& configuration) {
  std::vector<std::string> lines;
  const std::string text = error.what();
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    for (int k : missing) {
      if (line != notFoundLine(k)) continue;
      // Indexing config.categories at k - 1 relies on every k in `missing` lying between 1 and the
      // number of categories.
      line = "cannot open '" + categoryFileName(k) + "', the file of category " +
             std::to_string(k) + " ('" + config.categories[static_cast<std::size_t>(k - 1)] +
             "' in '" + configuration + "'): " + std::strerror(ENOENT);
    }
    lines.push_back(line);
    start = end + 1;
  }
  return ScanError(lines);
}

}  // namespace grt
