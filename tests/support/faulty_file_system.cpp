#include "support/faulty_file_system.h"

#include <errno.h>

#include <map>

#include "platform/os_error.h"

namespace grt::test {

namespace {

// What the operating system typically reports for each kind of failure.
int errorFor(const std::string& operation) {
  static const std::map<std::string, int> errors{
      {"open", EACCES}, {"create", EACCES}, {"read", EIO},     {"write", ENOSPC}, {"sync", EIO},
      {"close", EIO},   {"remove", EACCES}, {"rename", EXDEV}, {"syncdir", EIO},  {"examine", EIO},
  };
  auto found = errors.find(operation);
  return found == errors.end() ? EIO : found->second;
}

// A failed close still releases the descriptor, as on Linux.
template <typename File>
void closeCounted(FaultyFileSystem& owner, File& real) {
  try {
    owner.step("close", real.name());
  } catch (...) {
    real.close();
    throw;
  }
  real.close();
}

class FaultyRecordFile : public RecordFile {
 public:
  FaultyRecordFile(FaultyFileSystem& owner, std::unique_ptr<RecordFile> real)
      : owner_(owner), real_(std::move(real)) {}

  const std::string& name() const override { return real_->name(); }
  int recordLength() const override { return real_->recordLength(); }
  FileInfo info() override {
    owner_.step("examine", name());
    return real_->info();
  }
  void read(std::int32_t n, std::span<std::uint8_t> record) override {
    owner_.step("read", name());
    real_->read(n, record);
  }
  void write(std::int32_t n, std::span<const std::uint8_t> record) override {
    owner_.step("write", name());
    real_->write(n, record);
  }
  void sync() override {
    owner_.step("sync", name());
    real_->sync();
  }
  void close() override { closeCounted(owner_, *real_); }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<RecordFile> real_;
};

class FaultyTextFile : public TextFile {
 public:
  FaultyTextFile(FaultyFileSystem& owner, std::unique_ptr<TextFile> real)
      : owner_(owner), real_(std::move(real)) {}

  const std::string& name() const override { return real_->name(); }
  std::string readLine() override {
    owner_.step("read", name());
    return real_->readLine();
  }
  bool atEnd() override { return real_->atEnd(); }
  void close() override { closeCounted(owner_, *real_); }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<TextFile> real_;
};

}  // namespace

void FaultyFileSystem::step(const std::string& operation, const std::string& name,
                            const std::string& to) {
  ++count_;
  log_.push_back(operation + " " + name + (to.empty() ? "" : " " + to));
  if (count_ == failAt_) {
    failed_ = true;
    throw OsError(operation, name, errorFor(operation), to.empty() ? "" : "to '" + to + "'");
  }
}

std::unique_ptr<RecordFile> FaultyFileSystem::openRecordFile(const std::string& name,
                                                             int recordLength) {
  step("open", name);
  return std::make_unique<FaultyRecordFile>(*this, real_.openRecordFile(name, recordLength));
}

std::unique_ptr<RecordFile> FaultyFileSystem::createRecordFile(const std::string& name,
                                                               int recordLength,
                                                               std::uint32_t permissions) {
  step("create", name);
  return std::make_unique<FaultyRecordFile>(
      *this, real_.createRecordFile(name, recordLength, permissions));
}

std::unique_ptr<TextFile> FaultyFileSystem::openTextFile(const std::string& name) {
  step("open", name);
  return std::make_unique<FaultyTextFile>(*this, real_.openTextFile(name));
}

bool FaultyFileSystem::exists(const std::string& name) { return real_.exists(name); }

void FaultyFileSystem::remove(const std::string& name) {
  step("remove", name);
  real_.remove(name);
}

void FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  step("rename", from, to);
  real_.rename(from, to);
}

void FaultyFileSystem::syncDirectory(const std::string& directory) {
  step("syncdir", directory);
  real_.syncDirectory(directory);
}

}  // namespace grt::test
