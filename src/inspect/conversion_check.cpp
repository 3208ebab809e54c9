#include "inspect/conversion_check.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "cards/card_records.h"
#include "cards/category_lookup.h"
#include "inspect/compared_file.h"
#include "platform/errors.h"
#include "text/message_text.h"

namespace grt {

namespace {

// Category k's file in one directory, read once; or the line that says why it is not compared.
struct CategoryFile {
  std::optional<ComparedFile> file;
  std::optional<FileCheck> notFound;
  bool absent = false;  // not found because the directory has no such file
};

CategoryFile lookUp(FileSystem& files, const DirectoryListing& listing, int k) {
  CategoryFile found;
  try {
    found.file = readComparedFile(files, findCategoryFile(files, listing, k));
  } catch (const OsError& error) {
    found.notFound = verdictOn(error.fileName(), false, error.what());
    found.absent = error.errorNumber() == ENOENT;
  } catch (const DataError& error) {
    found.notFound = verdictOn(error.fileName(), false, error.what());
  }
  return found;
}

// A file of OLD and its namesake in NEW.
struct CategoryPair {
  CategoryFile first;
  CategoryFile second;
};

// The layouts of a category's two files, where both were found.
using LayoutPair = std::pair<std::optional<CategoryLayout>, std::optional<CategoryLayout>>;

// The direction is the layouts': converted files first and others second are a downgrade to
// check, unless some category is old first and converted second, which makes the two an
// upgrade's backup and its result. A second file that reads in neither layout is taken for a
// downgrade gone wrong.
Direction directionOf(const std::vector<LayoutPair>& layouts) {
  bool down = false;
  for (const auto& [first, second] : layouts) {
    if (first == CategoryLayout::kOld && second == CategoryLayout::kConverted) {
      return Direction::kUpgrade;
    }
    down = down || (first == CategoryLayout::kConverted && second != CategoryLayout::kConverted);
  }
  return down ? Direction::kDowngrade : Direction::kUpgrade;
}

// True when the files of NEW that OLD holds in the layout the conversion converts from are in both
// layouts: the conversion was begun and not finished.
bool halfConverted(const std::vector<LayoutPair>& layouts, Direction direction) {
  const CategoryLayout from = layoutConvertedFrom(direction);
  bool converted = false;
  bool notConverted = false;
  for (const auto& [first, second] : layouts) {
    if (first != from) continue;
    converted = converted || second == layoutConvertedTo(direction);
    notConverted = notConverted || second == from;
  }
  return converted && notConverted;
}

Comparison compareDirectories(const std::vector<CategoryPair>& pairs,
                              const std::string& oldDirectory) {
  std::vector<LayoutPair> layouts;
  for (const CategoryPair& pair : pairs) {
    if (pair.first.file && pair.second.file) {
      layouts.emplace_back(pair.first.file->layout(), pair.second.file->layout());
    }
  }
  const Direction direction = directionOf(layouts);
  Comparison comparison{direction, {}, halfConverted(layouts, direction)};
  std::vector<FileCheck>& checks = comparison.checks;
  bool compared = false;     // OLD holds a file that is not converted
  bool newHoldsOld = false;  // NEW holds an old file where OLD's is converted
  for (const CategoryPair& pair : pairs) {
    if (pair.first.absent) continue;
    if (pair.first.notFound) {
      checks.push_back(*pair.first.notFound);
      continue;
    }
    const bool firstIsConverted = pair.first.file->layout() == CategoryLayout::kConverted;
    compared = compared || !firstIsConverted;
    if (pair.second.notFound) {
      checks.push_back(*pair.second.notFound);
      continue;
    }
    if (firstIsConverted) {
      newHoldsOld = newHoldsOld || pair.second.file->layout() == CategoryLayout::kOld;
    }
    checks.push_back(provePair(*pair.first.file, *pair.second.file, direction));
  }
  // With no old file in OLD there is no conversion to prove: that is a mistake in the arguments
  // when NEW holds exactly OLD's files, or old files (the two the wrong way round).
  const bool allCarried = std::ranges::all_of(checks, &FileCheck::carried);
  if (direction == Direction::kUpgrade && !compared && (allCarried || newHoldsOld)) {
    throw CompareUsageError(
        withoutControlBytes("'" + oldDirectory +
                            "' holds no category file in the old layout (cat1.dat to cat30.dat): "
                            "are OLD and NEW the right way round?"));
  }
  return comparison;
}

}  // namespace

std::vector<FileCheck> compareConversion(FileSystem& files, const std::string& oldPath,
                                         const std::string& newPath) {
  return compareBoth(files, oldPath, newPath).checks;
}

std::string stoppedRunNote(const std::string& newPath, Direction direction) {
  return withoutControlBytes("'" + newPath +
                             "' holds categories in both layouts: a run was stopped here: run " +
                             programName(direction) + " again, then compare");
}

Comparison compareBoth(FileSystem& files, const std::string& oldPath, const std::string& newPath) {
  // Anything that cannot be listed as a directory is taken for a file; opening it tells the rest.
  const DirectoryListing oldListing = listCategoryDirectory(files, oldPath);
  const DirectoryListing newListing = listCategoryDirectory(files, newPath);
  const bool oldIsDirectory = !oldListing.failure;
  if (oldIsDirectory != !newListing.failure) {
    const std::string& directory = oldIsDirectory ? oldPath : newPath;
    const std::string& other = oldIsDirectory ? newPath : oldPath;
    throw CompareUsageError(
        withoutControlBytes("OLD and NEW must be two category files or two directories: '" +
                            directory + "' is a directory and '" + other + "' is not"));
  }
  if (!oldIsDirectory) {
    const ComparedFile first = readComparedFile(files, oldPath);
    const ComparedFile second = readComparedFile(files, newPath);
    const Direction direction = directionOf({{first.layout(), second.layout()}});
    return Comparison{direction, {provePair(first, second, direction)}, false};
  }
  std::vector<CategoryPair> pairs;
  for (int k = 1; k <= kMaxCategories; ++k) {
    CategoryPair pair{lookUp(files, oldListing, k), {}};
    // NEW's files are read only where OLD has a file to compare them with.
    if (pair.first.file) pair.second = lookUp(files, newListing, k);
    pairs.push_back(std::move(pair));
  }
  return compareDirectories(pairs, oldPath);
}

}  // namespace grt
