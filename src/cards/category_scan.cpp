#include "cards/category_scan.h"

#include <optional>

#include "cards/card_layouts.h"
#include "cards/card_records.h"
#include "cards/category_links.h"
#include "cards/category_lookup.h"
#include "cards/category_replacement.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "text/message_text.h"

namespace grt {

namespace {

std::string quotedDirectory(const std::string& directory) {
  return directory == "." ? "the current directory" : "'" + directory + "'";
}

// Reads the file `open` opens, named fileName in messages, as examineCategoryFile does.
CategoryStatus examineOpened(const RecordFileOpener& open, const std::string& fileName,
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

// The flag chattr names, or nothing when the file has neither.
std::optional<std::string> lockingFlag(const FileFlags& flags) {
  if (flags.immutable) return "i";
  if (flags.appendOnly) return "a";
  return std::nullopt;
}

std::string flagText(const std::string& letter) {
  return letter == "i" ? "immutable" : "append-only";
}

// A temporary file left by a stopped run is removed before the conversion writes its own; one
// that cannot be removed would stop the conversion after the question was answered.
void checkLeftover(const std::string& fileName, Directory& folder, Direction direction) {
  if (!folder.exists(kTempFileName)) return;
  const std::string leftover = folder.nameOf(kTempFileName);
  const FileInfo info = folder.examine(kTempFileName);
  if (info.kind != FileInfo::Kind::kRegular && info.kind != FileInfo::Kind::kLink) {
    throw DataError(fileName,
                    "cannot be converted: '" + leftover +
                        "', the name of its temporary file, is taken by a " +
                        (info.kind == FileInfo::Kind::kDirectory ? "directory" : "special file") +
                        "; move it away and run " + programName(direction) + " again");
  }
  if (!folder.canRemove(kTempFileName)) {
    throw DataError(fileName, "cannot be converted: '" + leftover +
                                  "', the name of its temporary file, is taken by a file of "
                                  "another user that this user may not remove; have it removed "
                                  "and run " +
                                  programName(direction) + " again");
  }
}

}  // namespace

ScanError::ScanError(const std::vector<std::string>& problems)
    : std::runtime_error(joined(problems, "\n")) {}

bool needsConversion(const CategoryStatus& category) {
  return category.sameFileAs == 0 && category.layout == (category.direction == Direction::kUpgrade
                                                             ? CategoryLayout::kOld
                                                             : CategoryLayout::kConverted);
}

CategoryStatus examineCategoryFile(FileSystem& files, const std::string& fileName,
                                   Direction direction) {
  return examineOpened(
      [&](int recordLength) { return files.openRecordFile(fileName, recordLength); }, fileName,
      direction);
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

CategoryStatus examineCategoryIn(FileSystem& files, int k, const CategoryName& name,
                                 const std::shared_ptr<Directory>& folder, Direction direction) {
  const std::string program = programName(direction);
  const std::string entry = entryOf(name.path);
  const std::string& fileName = name.fileName;
  requireFileOfLinks(fileName, name.linkedFile, folder->examine(entry), program);
  // Opened once: every reading, its attributes and its flags are of this one file.
  std::unique_ptr<RecordFile> file = folder->openRecordFile(entry, kOldRecordLength);
  CategoryStatus status =
      examineOpened([&](int recordLength) { return file->withRecordLength(recordLength); },
                    folder->nameOf(entry), direction);
  requireFileOfLinks(fileName, name.linkedFile, status.info, program);
  status.number = k;
  status.fileName = fileName;
  status.path = name.path;
  status.directory = folder->path();
  status.folder = folder;
  if (!needsConversion(status)) return status;

  // All the rest of what the scan needs of the file is read now and the file closed: the checks
  // below open it their own way, and on Windows this handle would stand in their way.
  std::vector<ExtendedAttribute> attributes;
  FileFlags flags;
  try {
    attributes = file->extendedAttributes();
    flags = file->flags();
  } catch (const OsError&) {
    file.reset();
    // On a share the reason is the share's, which says what to do: not the call that failed.
    if (std::optional<std::string> problem = files.replacementProblem(folder->nameOf(entry))) {
      throw DataError(fileName, *problem);
    }
    throw;
  }
  file->close();

  if (entry == kTempFileName) {
    throw DataError(fileName, "leads to '" + name.path +
                                  "', the name this program gives its temporary file in that "
                                  "directory; rename that file, point the link at it, and run " +
                                  program + " again");
  }
  if (!folder->canCreateFiles()) {
    throw DataError(fileName, "cannot be converted: this user cannot create files in " +
                                  quotedDirectory(status.directory) + " (for '" + kTempFileName +
                                  "')");
  }
  if (std::optional<std::string> problem = files.replacementProblem(folder->nameOf(entry))) {
    throw DataError(fileName, *problem);
  }
  if (!files.canGiveOwner(status.info.owner)) {
    const std::string owner = files.ownerName(status.info.owner);
    const std::string user = owner.substr(0, owner.find(':'));
    if (files.canGiveUser(status.info.owner.user)) {
      // This user is the owner but not in the group: only root can keep the file's group.
      throw DataError(fileName, "belongs to " + owner + ", and this user is not in its group " +
                                    owner.substr(owner.find(':') + 1) +
                                    ", which the converted file must keep; run " + program +
                                    " as root");
    }
    throw DataError(fileName, "belongs to " + owner +
                                  ", and this user cannot give the converted file that owner and "
                                  "group; run " +
                                  program + " as " +
                                  (user == "root" ? user : user + " or as root"));
  }
  for (const ExtendedAttribute& attribute : attributes) {
    if (!files.canSetAttribute(attribute.name)) {
      throw DataError(fileName, "carries the extended attribute '" + attribute.name +
                                    "', which this user cannot give the converted file; run " +
                                    program + " as root");
    }
  }
  if (auto flag = lockingFlag(flags)) {
    throw DataError(folder->nameOf(entry), "is " + flagText(*flag) +
                                               ", so it cannot be replaced by its conversion; run "
                                               "chattr -" +
                                               *flag + " " + folder->nameOf(entry) + " and " +
                                               program + " again");
  }
  if (auto flag = lockingFlag(folder->flags("."))) {
    throw DataError(status.directory,
                    "is " + flagText(*flag) + ", so " + fileName +
                        " cannot be replaced in it by its conversion; run chattr -" + *flag + " " +
                        status.directory + " and " + program + " again");
  }
  checkLeftover(fileName, *folder, direction);
  return status;
}

CategoryStatus examineCategory(FileSystem& files, int k, Direction direction) {
  return examineCategory(files, k, direction, listCategoryDirectory(files, ""));
}

CategoryStatus examineCategory(FileSystem& files, int k, Direction direction,
                               const DirectoryListing& listing) {
  const CategoryName name = findCategory(files, k, listing);
  try {
    return examineCategoryIn(files, k, name, files.openDirectory(directoryOf(name.path)),
                             direction);
  } catch (const FileError& error) {
    if (name.path == name.fileName || error.fileName() == name.fileName) throw;
    // The file a link leads to is known to the operator by the link's name.
    throw DataError(name.fileName, "leads to '" + name.path + "': " + error.what());
  }
}

ScanResult scanCategories(FileSystem& files, int n, Direction direction) {
  ScanResult result;
  std::vector<std::string> problems;
  // Listed once for all the categories; each file is then opened by the name found in it.
  const DirectoryListing listing = n > 0 ? listCategoryDirectory(files, "") : DirectoryListing{};
  for (int k = 1; k <= n; ++k) {
    try {
      CategoryStatus status = examineCategory(files, k, direction, listing);
      for (const CategoryStatus& earlier : result.categories) {
        // The same entry of the same directory: a hard link is a name of its own, which the
        // conversion of the other name leaves in the old layout.
        if (earlier.info.identity == status.info.identity &&
            entryOf(earlier.path) == entryOf(status.path) &&
            earlier.folder->info().identity == status.folder->info().identity) {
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
      problems.push_back(error.what());
    }
  }
  if (!problems.empty()) throw ScanError(problems);
  return result;
}

}  // namespace grt

namespace grt {

void refuseConfigurationAsTempFile(FileSystem& files, const std::string& configuration,
                                   const ScanResult& scan) {
  const FileIdentity identity = files.examine(files.resolveLink(configuration)).identity;
  for (const CategoryStatus& category : scan.categories) {
    if (!needsConversion(category) || !category.folder->exists(kTempFileName)) {
      continue;
    }
    if (category.folder->examine(kTempFileName).identity == identity) {
      throw DataError(configuration, "is the configuration file and also '" +
                                         category.folder->nameOf(kTempFileName) +
                                         "', the temporary file that the conversion of " +
                                         category.fileName + " would remove; rename it and run " +
                                         programName(category.direction) + " again");
    }
  }
}

}  // namespace grt
