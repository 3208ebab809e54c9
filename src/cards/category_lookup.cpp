#include "cards/category_lookup.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "cards/card_records.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "text/message_text.h"

namespace grt {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters fold: the names looked for are ASCII, and a byte above 0x7F must never match
// one of them in some locale's idea of case.
bool equalButForCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

std::string quotedList(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  for (const std::string& name : names) quoted.push_back("'" + name + "'");
  return joined(quoted, ", ", " and ");
}

std::string timesText(std::size_t n) {
  return n == 2 ? "twice" : countOf(static_cast<std::int64_t>(n), "time");
}

}  // namespace

DirectoryListing listCategoryDirectory(FileSystem& files, const std::string& directory) {
  DirectoryListing listing;
  listing.directory = directory;
  try {
    listing.names = files.listDirectory(directory);
  } catch (const OsError& error) {
    listing.failure = error;
  }
  return listing;
}

std::string findCategoryFile(FileSystem& files, const std::string& directory, int k) {
  return findCategoryFile(files, listCategoryDirectory(files, directory), k);
}

std::string findCategoryFile(FileSystem& files, const DirectoryListing& listing, int k) {
  const std::string& directory = listing.directory;
  const std::string wanted = categoryFileName(k);
  const std::string wantedPath = pathInDirectory(directory, wanted);
  if (listing.failure) {
    // A directory that may be searched but not listed still yields the name the door uses.
    if (files.exists(wantedPath)) return wantedPath;
    throw *listing.failure;
  }
  std::vector<std::string> matches;
  for (const std::string& name : listing.names) {
    if (equalButForCase(name, wanted)) matches.push_back(name);
  }
  std::sort(matches.begin(), matches.end());
  if (matches.size() > 1) {
    // The exact name may be among them: a door under a DOS emulator may still read another.
    throw DataError(wantedPath, "is found " + timesText(matches.size()) + ", as " +
                                    quotedList(matches) +
                                    ": the names differ only in case, so the program cannot know "
                                    "which one the door reads");
  }
  if (matches.empty()) throw OsError("open", wantedPath, ENOENT);
  return pathInDirectory(directory, matches.front());
}

}  // namespace grt
