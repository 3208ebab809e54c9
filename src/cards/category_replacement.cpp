#include "cards/category_replacement.h"

#include <optional>
#include <string>
#include <vector>

#include "cards/card_layouts.h"
#include "cards/category_recheck.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace grt {

namespace {

std::string quotedDirectory(const std::string& directory) {
  return directory == "." ? "the current directory" : "'" + directory + "'";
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

// The new file is created only where this user may create files, and it must be given the old
// file's owner and group.
void requireCreatableWithOwner(FileSystem& files, const CategoryStatus& category,
                               DirectoryFacts& directoryFacts) {
  const std::string program = programName(category.direction);
  if (!directoryFacts.canCreateFiles) {
    directoryFacts.canCreateFiles = category.directory->canCreateFiles();
  }
  if (!*directoryFacts.canCreateFiles) throw cannotCreateFilesError(category, kTempFileName);
  const std::string& fileName = category.fileName;
  if (std::optional<std::string> problem =
          files.replacementProblem(category.directory->nameOf(entryOf(category.path)))) {
    throw DataError(fileName, *problem);
  }
  if (!files.canGiveOwner(category.info.owner)) {
    const std::string owner = files.ownerName(category.info.owner);
    const std::string user = owner.substr(0, owner.find(':'));
    if (files.canGiveUser(category.info.owner.user)) {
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
}

// The rename replaces the file in its directory, which neither may forbid.
void requireNoLockingFlags(const CategoryStatus& category, const FileFlags& fileFlags,
                           DirectoryFacts& directoryFacts) {
  const std::string program = programName(category.direction);
  const std::string file = category.directory->nameOf(entryOf(category.path));
  if (auto flag = lockingFlag(fileFlags)) {
    throw DataError(file, "is " + flagText(*flag) +
                              ", so it cannot be replaced by its conversion; run chattr -" + *flag +
                              " " + file + " and " + program + " again");
  }
  if (!directoryFacts.flags) directoryFacts.flags = category.directory->flags(".");
  if (auto flag = lockingFlag(*directoryFacts.flags)) {
    const std::string& directory = category.directoryPath;
    throw DataError(directory, "is " + flagText(*flag) + ", so " + category.fileName +
                                   " cannot be replaced in it by its conversion; run chattr -" +
                                   *flag + " " + directory + " and " + program + " again");
  }
}

// The new file is given the old one's kept flags as soon as it is created: the directory's file
// system must take them, as a new file of this run's own shows (never the category file, which a
// declined run leaves as it was, change time included).
void requireKeptFlagsTaken(const CategoryStatus& category, std::uint32_t kept) {
  if (kept == 0) return;
  try {
    category.directory->probeKeptFlags(kept);
  } catch (const OsError& error) {
    const std::string letters = keptFlagLetters(kept);
    const std::string file = category.directory->nameOf(entryOf(category.path));
    const std::string what = "has the inode flags " + letters +
                             " (lsattr shows them), which its converted file must keep: ";
    throw DataError(category.fileName, what + error.what() + "; clear them (chattr -" + letters +
                                           " " + file + ") or run " +
                                           programName(category.direction) +
                                           " as a user who may set them");
  }
}

// A temporary file left by a stopped run is removed before the conversion writes its own; one
// that cannot be removed would stop the conversion after the question was answered.
void requireRemovableLeftover(const CategoryStatus& category) {
  Directory& directory = *category.directory;
  if (!directory.exists(kTempFileName)) return;
  const std::string program = programName(category.direction);
  const std::string leftover = directory.nameOf(kTempFileName);
  const FileInfo info = directory.examine(kTempFileName);
  if (info.kind != FileInfo::Kind::kRegular && info.kind != FileInfo::Kind::kLink) {
    throw DataError(category.fileName,
                    "cannot be converted: '" + leftover +
                        "', the name of its temporary file, is taken by a " +
                        (info.kind == FileInfo::Kind::kDirectory ? "directory" : "special file") +
                        "; move it away and run " + program + " again");
  }
  if (!directory.canRemove(kTempFileName)) {
    throw DataError(category.fileName,
                    "cannot be converted: '" + leftover +
                        "', the name of its temporary file, is taken by a file of another user "
                        "that this user may not remove; have it removed and run " +
                        program + " again");
  }
}

// The new file, written in the directory the scan opened, and the category file as it was read.
struct WrittenReplacement {
  TemporaryFile file;
  FreshLook categoryAsRead;
};

WrittenReplacement writeReplacement(const CategoryStatus& category,
                                    const RecordWriter& writeRecords) {
  Directory& directory = *category.directory;
  const std::string entry = entryOf(category.path);
  const int recordLength = layoutRecordLength(layoutConvertedFrom(category.direction));

  // A temporary file found here is left by a run that was stopped: every run holds the
  // directory's lock, so no other run is writing it, and the checks again found it a file this
  // user may remove. It is never reused: its old tail would survive behind the new records.
  if (directory.exists(kTempFileName)) directory.remove(kTempFileName);

  std::unique_ptr<RecordFile> input = directory.openRecordFile(entry, recordLength);
  const FileInfo read = input->info();
  if (!sameContentsAsBefore(category.info, read)) throw changedWhileConverting(category);
  // Every byte the conversion reads goes into the digest the last look compares, as it is read.
  DigestedRecordFile digested(*input, recordLength);
  FreshLook asRead = lookAt(digested, recordLength);
  TemporaryFile output(directory, layoutRecordLength(layoutConvertedTo(category.direction)), read,
                       input->extendedAttributes(), input->flags().kept);
  writeRecords(digested, output.records(), category);
  try {
    asRead.digest = digested.wholeFileDigest(read.size);
  } catch (const DataError&) {
    throw changedWhileConverting(category);  // cut short, or grown behind what was read
  }
  input->close();
  return {std::move(output), asRead};
}

}  // namespace

DataError cannotCreateFilesError(const CategoryStatus& category, const std::string& entry) {
  return DataError(category.fileName, "cannot be converted: this user cannot create files in " +
                                          quotedDirectory(category.directoryPath) + " (for '" +
                                          entry + "')");
}

void requireReplaceable(FileSystem& files, const CategoryStatus& category,
                        std::unique_ptr<RecordFile> file, DirectoryFacts& directoryFacts) {
  // All the rest of what the checks need of the file is read now and the file closed: the checks
  // below open it their own way, and on Windows this handle would stand in their way.
  std::vector<ExtendedAttribute> attributes;
  FileFlags flags;
  const std::string entry = entryOf(category.path);
  try {
    attributes = file->extendedAttributes();
    flags = file->flags();
  } catch (const OsError&) {
    file.reset();
    // On a share the reason is the share's, which says what to do: not the call that failed.
    if (std::optional<std::string> problem =
            files.replacementProblem(category.directory->nameOf(entry))) {
      throw DataError(category.fileName, *problem);
    }
    throw;
  }
  file->close();

  const std::string program = programName(category.direction);
  if (entry == kTempFileName) {
    throw DataError(category.fileName,
                    "leads to '" + category.path +
                        "', the name this program gives its temporary file in that directory; "
                        "rename that file, point the link at it, and run " +
                        program + " again");
  }
  requireCreatableWithOwner(files, category, directoryFacts);
  // The temporary file is given the old file's attributes at its commit.
  for (const ExtendedAttribute& attribute : attributes) {
    if (!files.canSetAttribute(attribute.name)) {
      throw DataError(category.fileName,
                      "carries the extended attribute '" + attribute.name +
                          "', which this user cannot give the converted file; run " + program +
                          " as root");
    }
  }
  requireNoLockingFlags(category, flags, directoryFacts);
  requireKeptFlagsTaken(category, flags.kept);
  requireRemovableLeftover(category);
}

void replaceCategory(FileSystem& files, const CategoryStatus& scanned,
                     const RecordWriter& writeRecords) {
  const CategoryStatus category = checkAgain(files, scanned);
  if (!needsConversion(category)) return;  // in the layout the run writes already
  WrittenReplacement written = writeReplacement(category, writeRecords);
  written.file.commit(category, written.categoryAsRead);
}

}  // namespace grt
