#include "cards/category_scan.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "cards/card_layouts.h"
#include "cards/card_records.h"
#include "cards/category_links.h"
#include "cards/category_lookup.h"
#include "cards/category_replacement.h"
#include "cards/temporary_file.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "text/message_text.h"

namespace grt {

namespace {

// Reads the file `open` opens, named fileName in messages, as readCategoryFile does.
CategoryStatus readOpened(const RecordFileOpener& open, const std::string& fileName,
                          Direction direction) {
  const CardFileReading found = readCardFile(open, fileName, direction, ReadExtent::kUntilDecided);
  CategoryStatus status;
  status.fileName = fileName;
  status.path = fileName;
  status.direction = direction;
  status.info = found.info;
  status.layout = found.layout;
  status.activeCount = found.reading.count;
  return status;
}

// Rethrows the error being handled. The file a link leads to is known to the operator by the
// link's name.
[[noreturn]] void rethrowNamedByLink(const CategoryName& name, const FileError& error) {
  if (name.path == name.fileName || error.fileName() == name.fileName) throw;
  throw DataError(name.fileName, "leads to '" + name.path + "': " + error.what());
}

// One problem the scan found: its message and, when it came of a file system that no longer
// answers, what to check there and in which directory.
struct ScanProblem {
  std::string message;
  std::optional<std::string> noAnswer;
  const Directory* directory = nullptr;
};

// When a failure in the scan of a file in `directory` came of its file system no longer
// answering, what to check there; asked before the failure is named for the link it was found by.
std::optional<std::string> noAnswerFor(const FileError& error, Directory& directory) {
  const auto* failure = dynamic_cast<const OsError*>(&error);
  if (failure == nullptr) return std::nullopt;
  return directory.noLongerAnswering(failure->errorNumber());
}

// The messages of the problems. Where a directory stopped answering (a share gone dead), every
// category read there from then on fails alike: those failures are one message, which says where
// and what to check, instead of a line of "Input/output error" for each file. One such failure
// alone, with every later file read, is reported as it is: a bad sector is not a dead share.
std::vector<std::string> problemMessages(FileSystem& files, const std::vector<ScanProblem>& found,
                                         Direction direction) {
  std::vector<std::string> messages;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const ScanProblem& first = found[i];
    std::size_t alike = 1;
    while (first.noAnswer && i + alike < found.size() &&
           found[i + alike].directory == first.directory && found[i + alike].noAnswer) {
      ++alike;
    }
    if (alike < 2) {
      messages.push_back(first.message);
      continue;
    }
    const std::string& path = first.directory->path();
    messages.push_back("'" + (path == "." ? files.currentDirectory() : path) +
                       "' stopped answering as the scan read it: " + first.message +
                       ", and so did the " +
                       (alike == 2 ? std::string("category file")
                                   : std::to_string(alike - 1) + " category files") +
                       " read after it; " + *first.noAnswer + ", then run " +
                       programName(direction) + " again; no category file was changed");
    i += alike - 1;
  }
  return messages;
}

// Where a category's file was found, or why it could not be.
struct CategoryPlace {
  std::optional<CategoryName> name;
  std::shared_ptr<Directory> directory;
  std::optional<std::string> problem;
};

// The scan of one category, with what its directory was found to allow when the scan already
// looked at it for another category.
CategoryStatus scanCategoryWith(FileSystem& files, int k, const CategoryName& name,
                                const std::shared_ptr<Directory>& directory, Direction direction,
                                DirectoryFacts& directoryFacts) {
  const std::string program = programName(direction);
  const std::string entry = entryOf(name.path);
  const std::string& fileName = name.fileName;
  requireFileOfLinks(fileName, name.linkedFile, directory->examine(entry), program);
  // Opened once: every reading, its attributes and its flags are of this one file.
  std::unique_ptr<RecordFile> file = directory->openRecordFile(entry, kOldRecordLength);
  CategoryStatus status =
      readOpened([&](int recordLength) { return file->withRecordLength(recordLength); },
                 directory->nameOf(entry), direction);
  requireFileOfLinks(fileName, name.linkedFile, status.info, program);
  status.number = k;
  status.fileName = fileName;
  status.path = name.path;
  status.directoryPath = directory->path();
  status.directory = directory;
  if (needsConversion(status)) requireReplaceable(files, status, std::move(file), directoryFacts);
  return status;
}

}  // namespace

ScanError::ScanError(const std::vector<std::string>& problems)
    : std::runtime_error(joined(problems, "\n")) {}

bool needsConversion(const CategoryStatus& category) {
  return category.sameFileAs == 0 && category.layout == layoutConvertedFrom(category.direction);
}

CategoryStatus readCategoryFile(FileSystem& files, const std::string& fileName,
                                Direction direction) {
  return readOpened([&](int recordLength) { return files.openRecordFile(fileName, recordLength); },
                    fileName, direction);
}

CategoryName findCategory(FileSystem& files, int k) {
  return findCategory(files, k, listCategoryDirectory(files, ""));
}

CategoryName findCategory(FileSystem& files, int k, const DirectoryListing& listing) {
  // catK.dat, or the one file whose name differs from it only in case (CAT1.DAT from a DOS
  // disk), named as it is on disk.
  CategoryName name;
  name.fileName = findCategoryFile(files, listing, k);
  // A category file linked in from a shared directory stays a link: the file it leads to is
  // converted where it lies, so every node that links to it sees the conversion.
  name.path = name.fileName;
  if (files.exists(name.fileName) && files.examine(name.fileName).kind == FileInfo::Kind::kLink) {
    name.path = files.resolveLink(name.fileName);
    name.linkedFile = refuseForeignLinks(files, name.fileName, name.path);
  }
  return name;
}

CategoryStatus scanCategoryIn(FileSystem& files, int k, const CategoryName& name,
                              const std::shared_ptr<Directory>& directory, Direction direction) {
  DirectoryFacts directoryFacts;
  return scanCategoryWith(files, k, name, directory, direction, directoryFacts);
}

CategoryStatus scanCategory(FileSystem& files, int k, Direction direction) {
  return scanCategory(files, k, direction, listCategoryDirectory(files, ""));
}

CategoryStatus scanCategory(FileSystem& files, int k, Direction direction,
                            const DirectoryListing& listing) {
  const CategoryName name = findCategory(files, k, listing);
  try {
    return scanCategoryIn(files, k, name, files.openDirectory(directoryOf(name.path)), direction);
  } catch (const FileError& error) {
    rethrowNamedByLink(name, error);
  }
}

ScanResult scanCategories(FileSystem& files, int n, Direction direction,
                          const BeforeReading& beforeReading) {
  // Listed once for all the categories; each file is then opened by the name found in it.
  const DirectoryListing listing = n > 0 ? listCategoryDirectory(files, "") : DirectoryListing{};
  return scanCategories(files, listing, n, direction, beforeReading);
}

ScanResult scanCategories(FileSystem& files, const DirectoryListing& listing, int n,
                          Direction direction, const BeforeReading& beforeReading) {
  std::vector<CategoryPlace> places(static_cast<std::size_t>(n));
  // Each directory is opened once, however many categories lie in it, and what the checks ask of
  // a directory itself is asked once.
  std::map<std::string, std::shared_ptr<Directory>> opened;
  std::map<const Directory*, DirectoryFacts> directoryFacts;
  for (int k = 1; k <= n; ++k) {
    CategoryPlace& place = places[static_cast<std::size_t>(k - 1)];
    try {
      place.name = findCategory(files, k, listing);
      const std::string directory = directoryOf(place.name->path);
      auto& handle = opened[directory];
      if (!handle) handle = files.openDirectory(directory);
      place.directory = handle;
    } catch (const FileError& error) {
      if (!place.name) {
        place.problem = error.what();
        continue;
      }
      try {
        rethrowNamedByLink(*place.name, error);
      } catch (const FileError& named) {
        place.problem = named.what();
      }
    }
  }
  if (beforeReading) {
    for (const auto& [path, directory] : opened) beforeReading(*directory);
  }

  ScanResult result;
  std::vector<ScanProblem> problems;
  for (int k = 1; k <= n; ++k) {
    const CategoryPlace& place = places[static_cast<std::size_t>(k - 1)];
    if (place.problem) {
      problems.push_back({*place.problem, std::nullopt, nullptr});
      continue;
    }
    std::optional<std::string> noAnswer;
    try {
      CategoryStatus status;
      try {
        status = scanCategoryWith(files, k, *place.name, place.directory, direction,
                                  directoryFacts[place.directory.get()]);
      } catch (const FileError& error) {
        noAnswer = noAnswerFor(error, *place.directory);
        rethrowNamedByLink(*place.name, error);
      }
      for (const CategoryStatus& earlier : result.categories) {
        // The same entry of the same directory: a hard link is a name of its own, which the
        // conversion of the other name leaves in the old layout.
        if (earlier.info.identity == status.info.identity &&
            entryOf(earlier.path) == entryOf(status.path) &&
            earlier.directory->info().identity == status.directory->info().identity) {
          status.sameFileAs = earlier.number;
          break;
        }
      }
      if (needsConversion(status)) {
        result.totalActive += status.activeCount;
        ++result.categoriesToConvert;
      }
      result.categories.push_back(status);
    } catch (const FileError& error) {
      problems.push_back({error.what(), noAnswer, place.directory.get()});
    }
  }
  if (!problems.empty()) throw ScanError(problemMessages(files, problems, direction));
  return result;
}

void refuseConfigurationAsTempFile(FileSystem& files, const std::string& configuration,
                                   const ScanResult& scan) {
  const FileIdentity identity = files.examine(files.resolveLink(configuration)).identity;
  for (const CategoryStatus& category : scan.categories) {
    if (!needsConversion(category) || !category.directory->exists(kTempFileName)) {
      continue;
    }
    if (category.directory->examine(kTempFileName).identity == identity) {
      throw DataError(configuration, "is the configuration file and also '" +
                                         category.directory->nameOf(kTempFileName) +
                                         "', the temporary file that the conversion of " +
                                         category.fileName + " would remove; rename it and run " +
                                         programName(category.direction) + " again");
    }
  }
}

}  // namespace grt
