/*
 * Wraps a real FileSystem so that each operation is forwarded and, when it changes what a disk
 * could hold, logged afterwards as a DiskOperation in a Recording. Files are numbered: the
 * constructor numbers the regular files already in the modelled directories and stores their
 * bytes, and each later create adds a number. A map from device and file identity back to the
 * number lets writes through reopened files find it. The wrapping directory, file and lock types
 * call the real operation first and then record, which keeps per-directory entries current so that
 * renames and removes can name their file. ReportingConsole turns the run's progress lines into
 * category counts stored alongside the operations.
 */
#include "support/crash_recorder.h"

#include <algorithm>
#include <stdexcept>

#include "screen/screen_texts.h"
#include "support/temp_dir.h"

namespace grt::test {

namespace {

using Kind = DiskOperation::Kind;

// The device and file numbers together identify a file in fileNumbers_.
std::pair<std::uint64_t, std::uint64_t> key(const FileIdentity& identity) {
  return {identity.device, identity.file};
}

DiskOperation onFile(Kind kind, int file) {
  DiskOperation operation;
  operation.kind = kind;
  operation.file = file;
  return operation;
}

DiskOperation onEntry(Kind kind, int directory, const std::string& name, int file,
                      const std::string& newName = "") {
  DiskOperation operation = onFile(kind, file);
  operation.directory = directory;
  operation.name = name;
  operation.newName = newName;
  return operation;
}

// A record file of the run: what it writes, syncs and closes is recorded against its number in the
// model. A file the run only reads has its number looked up when it writes, which it never does.
class RecordingFile : public RecordFile {
 public:
  // `file` is -1 while the model number is unknown; number() then resolves it from the file's
  // identity at its first write, sync or attribute change.
  RecordingFile(CrashRecorder& recorder, std::unique_ptr<RecordFile> real, int recordLength,
                int file)
      : recorder_(recorder), real_(std::move(real)), recordLength_(recordLength), file_(file) {}

  const std::string& name() const override { return real_->name(); }
  FileInfo info() override { return real_->info(); }
  void read(std::int32_t n, std::span<std::uint8_t> record) override { real_->read(n, record); }
  void write(std::int32_t n, std::span<const std::uint8_t> record) override {
    real_->write(n, record);
    DiskOperation write = onFile(Kind::kWrite, number());
    // Record numbers count from 1, so record 3 in the 602-byte layout starts at byte (3 - 1) * 602
    // = 1204.
    write.offset = static_cast<std::int64_t>(n - 1) * recordLength_;
    write.bytes.assign(record.begin(), record.end());
    recorder_.record(std::move(write));
  }
  void sync() override {
    // The number is resolved before the real sync, so syncing a file the model does not know
    // throws before the sync happens.
    const int file = number();
    real_->sync();
    recorder_.record(onFile(Kind::kSync, file));
  }
  // Only the files the run writes matter to the model: closing one it only read is not recorded.
  void close() override {
    real_->close();
    // file_ is known only for a file created here or already written, synced or given attributes,
    // so a file opened and only read stays at -1.
    if (file_ >= 0) recorder_.record(onFile(Kind::kClose, file_));
  }
  std::vector<ExtendedAttribute> extendedAttributes() override {
    return real_->extendedAttributes();
  }
  void setExtendedAttributes(const std::vector<ExtendedAttribute>& attributes) override {
    real_->setExtendedAttributes(attributes);
    DiskOperation set = onFile(Kind::kSetAttributes, number());
    // The permission bits are read back from the real file after the change, so the model gets the
    // bits the file actually has.
    set.permissions = real_->info().permissions;
    set.attributes = attributes;
    recorder_.record(std::move(set));
  }
  std::unique_ptr<RecordFile> withRecordLength(int recordLength) override {
    // The new wrapper keeps this one's number, whether resolved or not, and uses the new record
    // length for its write offsets.
    return std::make_unique<RecordingFile>(recorder_, real_->withRecordLength(recordLength),
                                           recordLength, file_);
  }
  FileFlags flags() override { return real_->flags(); }
  // The flags say how the file is kept, not what it holds: the model has no use for them.
  void setKeptFlags(std::uint32_t kept) override { real_->setKeptFlags(kept); }

 private:
  int number() {
    // fileOf throws logic_error when the identity was never numbered, which stops the run at its
    // first write to a file outside the model.
    if (file_ < 0) file_ = recorder_.fileOf(real_->info().identity);
    return file_;
  }

  CrashRecorder& recorder_;
  std::unique_ptr<RecordFile> real_;
  int recordLength_;
  int file_;
};

// Held while the real lock is: its dropping is when the lock file goes.
class RecordingLock : public DirectoryLock {
 public:
  RecordingLock(CrashRecorder& recorder, std::unique_ptr<DirectoryLock> real, int directory)
      : recorder_(recorder), real_(std::move(real)), directory_(directory) {}
  ~RecordingLock() override {
    // The real lock is released first so that its lock file is already gone when lockFileChanged
    // looks, which records the removal; in the other order it would still find the file and record
    // nothing.
    real_.reset();
    recorder_.lockFileChanged(directory_);
  }
  bool holdsLockFile() const override { return real_->holdsLockFile(); }
  void makeDurable() override {
    real_->makeDurable();
    // Recorded only after the real lock file has reached the disk.
    recorder_.lockFileSynced(directory_);
  }

 private:
  CrashRecorder& recorder_;
  std::unique_ptr<DirectoryLock> real_;
  int directory_;
};

class RecordingDirectory : public Directory {
 public:
  RecordingDirectory(CrashRecorder& recorder, std::shared_ptr<Directory> real)
      : recorder_(recorder),
        real_(std::move(real)),
        directory_(recorder.directoryOf(real_->info().identity)) {}

  const std::string& path() const override { return real_->path(); }
  std::optional<std::string> noLongerAnswering(int errorNumber) override {
    return real_->noLongerAnswering(errorNumber);
  }
  FileInfo info() override { return real_->info(); }
  bool exists(const std::string& entry) override { return real_->exists(entry); }
  FileInfo examine(const std::string& entry) override { return real_->examine(entry); }
  FileFlags flags(const std::string& entry) override { return real_->flags(entry); }
  void probeKeptFlags(std::uint32_t kept) override { real_->probeKeptFlags(kept); }
  std::unique_ptr<RecordFile> openRecordFile(const std::string& entry, int recordLength) override {
    return std::make_unique<RecordingFile>(recorder_, real_->openRecordFile(entry, recordLength),
                                           recordLength, -1);
  }
  std::unique_ptr<RecordFile> createRecordFile(const std::string& entry, int recordLength,
                                               std::uint32_t permissions,
                                               FileOwner owner) override {
    std::unique_ptr<RecordFile> real =
        real_->createRecordFile(entry, recordLength, permissions, owner);
    // The created file's permissions, owner and identity are read back and numbered before the
    // create is recorded, so the wrapper starts with a known number.
    const FileInfo created = real->info();
    const int file = recorder_.newFile(created.permissions, created.owner, created.identity);
    DiskOperation create = onEntry(Kind::kCreate, directory_, entry, file);
    create.permissions = created.permissions;
    recorder_.record(std::move(create));
    return std::make_unique<RecordingFile>(recorder_, std::move(real), recordLength, file);
  }
  void remove(const std::string& entry) override {
    // Looked up before the call and before record erases the name; it is -1 when the name is not a
    // modelled file, such as a link.
    const int file = recorder_.fileAt(directory_, entry);
    real_->remove(entry);
    recorder_.record(onEntry(Kind::kRemove, directory_, entry, file));
  }
  void rename(const std::string& from, const std::string& to) override {
    const int file = recorder_.fileAt(directory_, from);
    real_->rename(from, to);
    recorder_.record(onEntry(Kind::kRename, directory_, from, file, to));
  }
  void sync() override {
    real_->sync();
    // A directory sync names no entry and no file.
    recorder_.record(onEntry(Kind::kSyncDirectory, directory_, "", -1));
  }
  bool canCreateFiles() override { return real_->canCreateFiles(); }
  bool canRemove(const std::string& entry) override { return real_->canRemove(entry); }
  std::unique_ptr<DirectoryLock> lock() override {
    std::unique_ptr<DirectoryLock> real = real_->lock();
    // Taking the real lock makes its lock file, and lockFileChanged records that file's create and
    // write before the wrapper is returned.
    recorder_.lockFileChanged(directory_);
    return std::make_unique<RecordingLock>(recorder_, std::move(real), directory_);
  }

 private:
  CrashRecorder& recorder_;
  std::shared_ptr<Directory> real_;
  int directory_;
};

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::kCreate:
      return "create";
    case Kind::kWrite:
      return "write";
    case Kind::kSetAttributes:
      return "set the attributes of";
    case Kind::kSync:
      return "sync";
    case Kind::kClose:
      return "close";
    case Kind::kRename:
      return "rename";
    case Kind::kRemove:
      return "remove";
    case Kind::kSyncDirectory:
      return "sync the directory";
    case Kind::kDoorWrite:
      return "the door writes";
  }
  return "?";
}

}  // namespace

// Reports only rise, so this is the latest count reported at or before `done`: with reports (5, 1)
// and (9, 2), done 4 gives 0, done 8 gives 1 and done 9 gives 2.
int Recording::reportedAfter(std::size_t done) const {
  int reported = 0;
  for (const auto& [after, count] : reports) {
    if (after <= done) reported = std::max(reported, count);
  }
  return reported;
}

std::string Recording::describe(const DiskOperation& operation) const {
  std::string text = kindName(operation.kind);
  if (operation.directory >= 0) {
    if (!operation.name.empty()) text += " " + operation.name;
    if (!operation.newName.empty()) text += " " + operation.newName;
    // A directory sync reads "sync the directory door", while other entry operations read like
    // "remove x in door".
    text += (operation.kind == Kind::kSyncDirectory ? " " : " in ") +
            directories[static_cast<std::size_t>(operation.directory)].name;
  } else {
    // Operations on a file alone name its number.
    text += " file " + std::to_string(operation.file);
  }
  if (operation.kind == Kind::kWrite) {
    text += " (" + std::to_string(operation.bytes.size()) + " bytes at " +
            std::to_string(operation.offset) + ")";
  }
  return text;
}

CrashRecorder::CrashRecorder(FileSystem& real, const std::filesystem::path& root,
                             const std::vector<std::string>& directories)
    : real_(real), root_(root) {
  // Each directory gets the same index in directoryIdentities_, now_ and recording_.directories,
  // which is the index that DiskOperation::directory uses.
  for (const std::string& name : directories) {
    const std::filesystem::path path = root / name;
    directoryIdentities_.push_back(real.examine(path.string()).identity);
    RecordedDirectory directory{name, {}};
    for (const std::string& entry : real.listDirectory(path.string())) {
      const std::string entryPath = (path / entry).string();
      const FileInfo info = real.examine(entryPath);
      // Links enter with file -1 and their target; entries that are neither links nor regular
      // files, such as subdirectories, are left out of the model.
      if (info.kind == FileInfo::Kind::kLink) {
        directory.entries[entry] = {-1, std::filesystem::read_symlink(entryPath).string()};
      } else if (info.kind == FileInfo::Kind::kRegular) {
        const int file = newFile(info.permissions, info.owner, info.identity);
        // These pre-run bytes are what the crash states start each old file from.
        recording_.files[static_cast<std::size_t>(file)].bytes = fileBytes(entryPath);
        directory.entries[entry] = {file, ""};
      }
    }
    // now_ starts as the pre-run entries and follows every recorded create, rename and remove.
    now_.push_back(directory.entries);
    recording_.directories.push_back(std::move(directory));
  }
}

CrashRecorder::~CrashRecorder() = default;

std::unique_ptr<RecordFile> CrashRecorder::openRecordFile(const std::string& name,
                                                          int recordLength) {
  return std::make_unique<RecordingFile>(*this, real_.openRecordFile(name, recordLength),
                                         recordLength, -1);
}

std::shared_ptr<Directory> CrashRecorder::openDirectory(const std::string& directory) {
  return std::make_shared<RecordingDirectory>(*this, real_.openDirectory(directory));
}

int CrashRecorder::directoryOf(const FileIdentity& identity) const {
  // The directory's number is its position in the constructor's list, found by linear search.
  auto found = std::find(directoryIdentities_.begin(), directoryIdentities_.end(), identity);
  if (found == directoryIdentities_.end()) {
    throw std::logic_error("the run opened a directory the crash recorder does not model");
  }
  return static_cast<int>(found - directoryIdentities_.begin());
}

int CrashRecorder::fileOf(const FileIdentity& identity) const {
  auto found = fileNumbers_.find(key(identity));
  if (found == fileNumbers_.end()) {
    throw std::logic_error("the run wrote to a file the crash recorder does not model");
  }
  return found->second;
}

int CrashRecorder::fileAt(int directory, const std::string& name) const {
  const auto& entries = now_[static_cast<std::size_t>(directory)];
  auto found = entries.find(name);
  // Returns -1 both for a missing name and for a link.
  return found == entries.end() ? -1 : found->second.file;
}

int CrashRecorder::newFile(std::uint32_t permissions, FileOwner owner,
                           const FileIdentity& identity) {
  recording_.files.push_back({{}, permissions, owner});
  const int file = static_cast<int>(recording_.files.size() - 1);
  // A reused identity, as when a file is removed and another created, maps to the newest number;
  // older numbers stay in files, which never shrinks.
  fileNumbers_[key(identity)] = file;
  return file;
}

void CrashRecorder::record(DiskOperation operation) {
  // The entries as they are now, for the files the next operations name.
  if (operation.directory >= 0) {
    auto& entries = now_[static_cast<std::size_t>(operation.directory)];
    if (operation.kind == Kind::kCreate) entries[operation.name] = {operation.file, ""};
    if (operation.kind == Kind::kRename) entries[operation.newName] = entries[operation.name];
    if (operation.kind == Kind::kRename || operation.kind == Kind::kRemove) {
      entries.erase(operation.name);
    }
  }
  recording_.operations.push_back(std::move(operation));
}

// Compares the model with the disk. A lock file that is on disk but not modelled is recorded as
// created and written whole, and one that is modelled but gone is recorded as removed; otherwise
// nothing is recorded.
void CrashRecorder::lockFileChanged(int directory) {
  const std::filesystem::path path =
      root_ / recording_.directories[static_cast<std::size_t>(directory)].name / kLockFileName;
  const bool modelled = fileAt(directory, kLockFileName) >= 0;
  const bool there = std::filesystem::is_regular_file(path);
  if (there && !modelled) {
    // Created and written by the lock before it returns, and synced only once the operator said
    // yes (lockFileSynced); a power cut may come between any two of these as between any two
    // steps of the run.
    const FileInfo info = real_.examine(path.string());
    const int file = newFile(info.permissions, info.owner, info.identity);
    DiskOperation create = onEntry(Kind::kCreate, directory, kLockFileName, file);
    create.permissions = info.permissions;
    record(std::move(create));
    DiskOperation write = onFile(Kind::kWrite, file);
    // The whole text is written at offset 0 and is also kept in lockTexts.
    write.bytes = fileBytes(path);
    recording_.lockTexts.push_back(write.bytes);
    record(std::move(write));
  } else if (!there && modelled) {
    record(onEntry(Kind::kRemove, directory, kLockFileName, fileAt(directory, kLockFileName)));
  }
}

void CrashRecorder::lockFileSynced(int directory) {
  const int file = fileAt(directory, kLockFileName);
  // Nothing is recorded when the model holds no lock file for the directory.
  if (file >= 0) record(onFile(Kind::kSync, file));
}

void CrashRecorder::doorWrote(const std::string& directory, const std::string& name) {
  const auto found = std::find_if(recording_.directories.begin(), recording_.directories.end(),
                                  [&](const RecordedDirectory& d) { return d.name == directory; });
  const int index = static_cast<int>(found - recording_.directories.begin());
  DiskOperation write = onFile(Kind::kDoorWrite, fileAt(index, name));
  // The bytes are read from disk after the door has written them.
  write.bytes = fileBytes(root_ / directory / name);
  // `after` counts this write itself: with 7 operations recorded, the door write is operation 8
  // and after is 8.
  recording_.doorWrites.push_back({recording_.operations.size() + 1, directory, name, write.bytes});
  record(std::move(write));
}

void CrashRecorder::reportConverted(int categories) {
  // A count is stored only when it exceeds what was already reported, which keeps reports strictly
  // rising; it is paired with the number of operations done so far.
  if (categories > recording_.reportedAfter(recording_.operations.size())) {
    recording_.reports.emplace_back(recording_.operations.size(), categories);
  }
}

void ReportingConsole::write(std::string_view text) {
  ScreenConsole::write(text);
  // Text written without a line end builds up until writeLine completes the line.
  line_ += text;
}

void ReportingConsole::writeLine(std::string_view text) {
  ScreenConsole::writeLine(text);
  line_ += text;
  if (line_.starts_with(kConvertingText) || line_.starts_with(kSkippingText)) {
    // The run goes on to a category only once the one before is done.
    recorder_.reportConverted(linesShown_++);
  } else if (line_ == kCompletionText || line_.starts_with("Done: ")) {
    // At completion every category counts as converted.
    recorder_.reportConverted(categories_);
  }
  // The buffer empties after every line, whether it matched or not.
  line_.clear();
}

}  // namespace grt::test
