#include "support/observed_file_system.h"

namespace grt::test {

namespace {

template <typename File>
void closeObserved(ObservedFileSystem& owner, File& real) {
  try {
    owner.observe({"close", real.name(), ""});
  } catch (...) {
    real.close();
    throw;
  }
  real.close();
}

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

 private:
  ObservedFileSystem& owner_;
  std::unique_ptr<RecordFile> real_;
};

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
  return kind + " " + name + (newName.empty() ? "" : " " + newName);
}

std::unique_ptr<RecordFile> ObservedFileSystem::openRecordFile(const std::string& name,
                                                               int recordLength) {
  observe({"open", name, ""});
  return std::make_unique<ObservedRecordFile>(*this, real_.openRecordFile(name, recordLength));
}

std::unique_ptr<RecordFile> ObservedFileSystem::createRecordFile(const std::string& name,
                                                                 int recordLength,
                                                                 std::uint32_t permissions,
                                                                 FileOwner owner) {
  observe({"create", name, ""});
  return std::make_unique<ObservedRecordFile>(
      *this, real_.createRecordFile(name, recordLength, permissions, owner));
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

void ObservedFileSystem::remove(const std::string& name) {
  observe({"remove", name, ""});
  real_.remove(name);
}

void ObservedFileSystem::rename(const std::string& from, const std::string& to) {
  observe({"rename", from, to});
  real_.rename(from, to);
}

void ObservedFileSystem::syncDirectory(const std::string& directory) {
  observe({"syncdir", directory, ""});
  real_.syncDirectory(directory);
}

std::unique_ptr<DirectoryLock> ObservedFileSystem::lockDirectory(const std::string& directory) {
  observe({"lock", directory, ""});
  return real_.lockDirectory(directory);
}

bool ObservedFileSystem::canCreateFilesIn(const std::string& directory) {
  observe({"access", directory, ""});
  return real_.canCreateFilesIn(directory);
}

std::vector<std::string> ObservedFileSystem::listDirectory(const std::string& directory) {
  observe({"list", directory, ""});
  return real_.listDirectory(directory);
}

}  // namespace grt::test
