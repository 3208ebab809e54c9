#pragma once

// Records a whole run for the crash-state explorer: a file system that forwards every operation to
// the real one and writes down, in a model of files by number and directory entries, each one
// that changes what a disk may hold after a power cut (creating, writing, syncing, closing,
// renaming, removing, syncing a directory, giving a file its attributes), and when the run reports
// a category converted. The lock file, which the real directory makes and removes on its own,
// enters the model as a file created with its contents synced, and removed when the lock is
// dropped.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/card_fixtures.h"
#include "support/screen_console.h"

namespace grt::test {

// One step of a run, as the model sees it.
struct DiskOperation {
  enum class Kind {
    kCreate,         // directory gets `name` for the new file `file`
    kWrite,          // bytes at offset in `file`
    kSetAttributes,  // `file` gets its permission bits (and extended attributes)
    kSync,           // what was written to `file` is on the disk
    kClose,
    kRename,         // directory's `name` becomes `newName`, for `file`
    kRemove,         // directory's `name` goes
    kSyncDirectory,  // the directory's entries are on the disk
    kDoorWrite,      // the door leaves `file` holding `bytes`, and they are on the disk
  };
  Kind kind = Kind::kWrite;
  int directory = -1;  // index into Recording::directories
  std::string name;
  std::string newName;
  int file = -1;  // index into Recording::files
  std::int64_t offset = 0;
  Bytes bytes;
  std::uint32_t permissions = 0;
  std::vector<ExtendedAttribute> attributes;
};

// A file of the model: as it was before the run, or as it was created.
struct RecordedFile {
  Bytes bytes;
  std::uint32_t permissions = 0;
  FileOwner owner;
};

// A directory entry of the model: a file by its number, or a symbolic link.
struct RecordedEntry {
  int file = -1;           // -1 for a link
  std::string linkTarget;  // a link's
};

struct RecordedDirectory {
  std::string name;                              // its path below the root, "door"
  std::map<std::string, RecordedEntry> entries;  // before the run
};

struct Recording {
  std::vector<RecordedDirectory> directories;
  std::vector<RecordedFile> files;
  std::vector<DiskOperation> operations;
  // (operations done, categories reported converted) each time the count rose: a crash after the
  // first `operations` may find that many reported.
  std::vector<std::pair<std::size_t, int>> reports;
  // (operations done, category file's name, its bytes) each time the door wrote a category.
  struct DoorWrite {
    std::size_t after = 0;
    std::string directory;
    std::string name;
    Bytes bytes;
  };
  std::vector<DoorWrite> doorWrites;
  // The whole text of each lock file the run made.
  std::vector<Bytes> lockTexts;

  // How many categories the run had reported converted once `done` operations were done.
  int reportedAfter(std::size_t done) const;
  // "rename grtbook.tmp cat1.dat in door"
  std::string describe(const DiskOperation& operation) const;
};

class CrashRecorder : public FileSystem {
 public:
  // Models the directories `directories` below `root` ("door", "linked") as they are now; the
  // run may change files only in them.
  CrashRecorder(FileSystem& real, const std::filesystem::path& root,
                const std::vector<std::string>& directories);
  ~CrashRecorder() override;

  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override;
  std::unique_ptr<TextFile> openTextFile(const std::string& name) override {
    return real_.openTextFile(name);
  }
  bool exists(const std::string& name) override { return real_.exists(name); }
  FileInfo examine(const std::string& name) override { return real_.examine(name); }
  std::string resolveLink(const std::string& name) override { return real_.resolveLink(name); }
  std::vector<LinkOnTheWay> foreignLinks(const std::string& name) override {
    return real_.foreignLinks(name);
  }
  std::optional<std::string> replacementProblem(const std::string& path) override {
    return real_.replacementProblem(path);
  }
  std::shared_ptr<Directory> openDirectory(const std::string& directory) override;
  bool canSetAttribute(const std::string& name) override { return real_.canSetAttribute(name); }
  bool canGiveOwner(FileOwner owner) override { return real_.canGiveOwner(owner); }
  bool canGiveUser(std::uint32_t user) override { return real_.canGiveUser(user); }
  std::string ownerName(FileOwner owner) override { return real_.ownerName(owner); }
  std::vector<std::string> listDirectory(const std::string& directory) override {
    return real_.listDirectory(directory);
  }
  std::string currentDirectory() override { return real_.currentDirectory(); }

  // The door, outside the run, has just rewritten `name` in `directory` ("door") in place.
  void doorWrote(const std::string& directory, const std::string& name);
  void reportConverted(int categories);

  const Recording& recording() const { return recording_; }

  // For the wrappers: the model's bookkeeping as the run goes.
  int directoryOf(const FileIdentity& identity) const;
  int fileOf(const FileIdentity& identity) const;
  int fileAt(int directory, const std::string& name) const;
  int newFile(std::uint32_t permissions, FileOwner owner, const FileIdentity& identity);
  void record(DiskOperation operation);
  // After the real lock was taken or dropped: the lock file as the directory holds it now.
  void lockFileChanged(int directory);
  // After the real lock forced its lock file to the disk.
  void lockFileSynced(int directory);

 private:
  FileSystem& real_;
  std::filesystem::path root_;
  std::vector<FileIdentity> directoryIdentities_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, int> fileNumbers_;
  std::vector<std::map<std::string, RecordedEntry>> now_;  // the entries as the run left them
  Recording recording_;
};

// A console that draws nowhere and tells the recorder which categories the run has reported
// converted: those before the one whose line ("Converting ...", "Skipping ...") it shows, and all
// of them at the completion message.
class ReportingConsole : public ScreenConsole {
 public:
  ReportingConsole(CrashRecorder& recorder, int categories)
      : recorder_(recorder), categories_(categories) {}
  void write(std::string_view text) override;
  void writeLine(std::string_view text) override;

 private:
  CrashRecorder& recorder_;
  int categories_;
  int linesShown_ = 0;
  std::string line_;
};

}  // namespace grt::test
