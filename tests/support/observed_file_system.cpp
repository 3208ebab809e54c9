/*
 * Puts an observing wrapper around each record file, directory and text file the real file system
 * hands out, so an operation reports a FileOperation to the owner's observer before the real call
 * is made. An observer that throws therefore stops the operation before it reaches the real
 * object; close is the only exception. Each wrapper keeps a reference to the owning
 * ObservedFileSystem, which must outlive every file and directory it returns. Operations on a
 * directory's entries are named through nameOf, and those on the whole directory by its path.
 */
#include "support/observed_file_system.h"

namespace grt::test {

namespace {

template <typename File>
void closeObserved(ObservedFileSystem& owner, File& real) {
  // If the observer throws, the real file is still closed before the error goes on, so a failed
  // close never leaves the handle open. Otherwise the file is closed once, after the observation.
  try {
    owner.observe({"close", real.name(), ""});
  } catch (...) {
    real.close();
    throw;
  }
  real.close();
}

// The real lock, held as long as this lives, but without the lock file.
class LockWithoutFile : public DirectoryLock {
 public:
  // Owns the real lock, so the directory stays locked as long as this object lives; only
  // holdsLockFile answers differently.
  explicit LockWithoutFile(std::unique_ptr<DirectoryLock> real) : real_(std::move(real)) {}
  bool holdsLockFile() const override { return false; }

 private:
  std::unique_ptr<DirectoryLock> real_;
};

// Each call logs its kind under the file's name and then forwards it; name itself is answered
// without touching the file and is not logged.
class ObservedRecordFile : public RecordFile {
 public:
  ObservedRecordFile(ObservedFileSystem& owner, std::unique_ptr<RecordFile> real)
      : owner_(owner), real_(std::move(real)) {}

  const std::string& name() const override { return real_->name(); }
  FileInfo info() override {
    owner_.observe({"examine", name(), ""});
    return real_->info();
  }
  void read(std::int32_t n, std::span<std::uint8_t> record) override {
    // The record number n is not part of the logged operation, so every read of this file logs the
    // same text.
    owner_.observe({"read", name(), ""});
    real_->read(n, record);
  }
  void write(std::int32_t n, std::span<const std::uint8_t> record) override {
    owner_.observe({"write", name(), ""});
    real_->write(n, record);
  }
  void sync() override {
    owner_.observe({"sync", name(), ""});
    real_->sync();
  }
  void close() override { closeObserved(owner_, *real_); }
  std::vector<ExtendedAttribute> extendedAttributes() override {
    owner_.observe({"attributes", name(), ""});
    return real_->extendedAttributes();
  }
  void setExtendedAttributes(const std::vector<ExtendedAttribute>& attributes) override {
    owner_.observe({"setattributes", name(), ""});
    real_->setExtendedAttributes(attributes);
  }
  // A second handle on the open file is logged as an open: it can fail as one.
  std::unique_ptr<RecordFile> withRecordLength(int recordLength) override {
    owner_.observe({"open", name(), ""});
    // The new handle is wrapped too, so its own reads and writes are observed under the same
    // owner.
    return std::make_unique<ObservedRecordFile>(owner_, real_->withRecordLength(recordLength));
  }
  FileFlags flags() override {
    owner_.observe({"flags", name(), ""});
    return real_->flags();
  }
  void setKeptFlags(std::uint32_t kept) override {
    owner_.observe({"setflags", name(), ""});
    real_->setKeptFlags(kept);
  }

 private:
  ObservedFileSystem& owner_;
  std::unique_ptr<RecordFile> real_;
};

// Its operations are named as the same operations by name are: "remove grtbook.tmp".
class ObservedDirectory : public Directory {
 public:
  ObservedDirectory(ObservedFileSystem& owner, std::shared_ptr<Directory> real)
      : owner_(owner), real_(std::move(real)) {}

  const std::string& path() const override { return real_->path(); }
  std::optional<std::string> noLongerAnswering(int errorNumber) override {
    return real_->noLongerAnswering(errorNumber);
  }
  FileInfo info() override {
    owner_.observe({"examine", path(), ""});
    return real_->info();
  }
  bool exists(const std::string& entry) override {
    // Logged as "exists", one of the kinds a FaultyFileSystem neither counts nor fails.
    owner_.observe({"exists", nameOf(entry), ""});
    return real_->exists(entry);
  }
  FileInfo examine(const std::string& entry) override {
    owner_.observe({"examine", nameOf(entry), ""});
    return real_->examine(entry);
  }
  FileFlags flags(const std::string& entry) override {
    owner_.observe({"flags", nameOf(entry), ""});
    return real_->flags(entry);
  }
  // Named as the directory: the file asked has no name.
  void probeKeptFlags(std::uint32_t kept) override {
    owner_.observe({"probeflags", path(), ""});
    real_->probeKeptFlags(kept);
  }
  std::unique_ptr<RecordFile> openRecordFile(const std::string& entry, int recordLength) override {
    owner_.observe({"open", nameOf(entry), ""});
    return std::make_unique<ObservedRecordFile>(owner_, real_->openRecordFile(entry, recordLength));
  }
  std::unique_ptr<RecordFile> createRecordFile(const std::string& entry, int recordLength,
                                               std::uint32_t permissions,
                                               FileOwner owner) override {
    owner_.observe({"create", nameOf(entry), ""});
    return std::make_unique<ObservedRecordFile>(
        owner_, real_->createRecordFile(entry, recordLength, permissions, owner));
  }
  void remove(const std::string& entry) override {
    owner_.observe({"remove", nameOf(entry), ""});
    real_->remove(entry);
  }
  void rename(const std::string& from, const std::string& to) override {
    owner_.observe({"rename", nameOf(from), nameOf(to)});
    real_->rename(from, to);
  }
  void sync() override {
    owner_.observe({"syncdir", path(), ""});
    real_->sync();
  }
  bool canCreateFiles() override {
    // Both access checks share one kind, naming either the directory itself or the entry asked
    // about.
    owner_.observe({"access", path(), ""});
    return real_->canCreateFiles();
  }
  bool canRemove(const std::string& entry) override {
    owner_.observe({"access", nameOf(entry), ""});
    return real_->canRemove(entry);
  }
  std::unique_ptr<DirectoryLock> lock() override {
    // The real lock is taken before the lock-file setting is read, so the directory is locked
    // either way; only what the lock says about its lock file changes.
    owner_.observe({"lock", path(), ""});
    std::unique_ptr<DirectoryLock> lock = real_->lock();
    if (owner_.lockFilesRefused()) return std::make_unique<LockWithoutFile>(std::move(lock));
    return lock;
  }

 private:
  ObservedFileSystem& owner_;
  std::shared_ptr<Directory> real_;
};

// Only reading a line and closing are observed; atEnd forwards without a log entry.
class ObservedTextFile : public TextFile {
 public:
  ObservedTextFile(ObservedFileSystem& owner, std::unique_ptr<TextFile> real)
      : owner_(owner), real_(std::move(real)) {}

  const std::string& name() const override { return real_->name(); }
  TextLine readLine(std::size_t longest) override {
    owner_.observe({"read", name(), ""});
    return real_->readLine(longest);
  }
  bool atEnd() override { return real_->atEnd(); }
  void close() override { closeObserved(owner_, *real_); }

 private:
  ObservedFileSystem& owner_;
  std::unique_ptr<TextFile> real_;
};

}  // namespace

std::string FileOperation::describe() const {
  // {"rename", "a", "b"} gives "rename a b"; {"read", "a", ""} gives "read a", with no trailing
  // space.
  return kind + " " + name + (newName.empty() ? "" : " " + newName);
}

std::unique_ptr<RecordFile> ObservedFileSystem::openRecordFile(const std::string& name,
                                                               int recordLength) {
  // Observed under the name as given, before the real open, so an observer that throws means the
  // file is never opened. The returned file is wrapped so that its own operations are observed
  // too.
  observe({"open", name, ""});
  return std::make_unique<ObservedRecordFile>(*this, real_.openRecordFile(name, recordLength));
}

std::unique_ptr<TextFile> ObservedFileSystem::openTextFile(const std::string& name) {
  observe({"open", name, ""});
  return std::make_unique<ObservedTextFile>(*this, real_.openTextFile(name));
}

bool ObservedFileSystem::exists(const std::string& name) {
  observe({"exists", name, ""});
  return real_.exists(name);
}

FileInfo ObservedFileSystem::examine(const std::string& name) {
  observe({"examine", name, ""});
  return real_.examine(name);
}

std::string ObservedFileSystem::resolveLink(const std::string& name) {
  observe({"resolve", name, ""});
  return real_.resolveLink(name);
}

std::shared_ptr<Directory> ObservedFileSystem::openDirectory(const std::string& directory) {
  // Logged as "opendir", which the failure table in FaultyFileSystem does not list, so a failure
  // injected here reports EIO.
  observe({"opendir", directory, ""});
  return std::make_shared<ObservedDirectory>(*this, real_.openDirectory(directory));
}

std::vector<std::string> ObservedFileSystem::listDirectory(const std::string& directory) {
  // Logged as "list", which FaultyFileSystem neither counts nor fails.
  observe({"list", directory, ""});
  return real_.listDirectory(directory);
}

}  // namespace grt::test
