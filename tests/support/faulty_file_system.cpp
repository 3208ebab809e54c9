#include "support/faulty_file_system.h"

#include <errno.h>

#include <map>

#include "platform/os_error.h"

namespace grt::test {

namespace {

// What the operating system typically reports for each kind of failure.
int errorFor(const std::string& operation) {
  static const std::map<std::string, int> errors{
      {"open", EACCES}, {"create", EACCES}, {"read", EIO},      {"write", ENOSPC},
      {"sync", EIO},    {"close", EIO},     {"remove", EACCES}, {"rename", EXDEV},
      {"syncdir", EIO}, {"examine", EIO},   {"list", EACCES},
  };
  auto found = errors.find(operation);
  return found == errors.end() ? EIO : found->second;
}

}  // namespace

void FaultyFileSystem::step(const FileOperation& operation) {
  if (operation.kind == "exists") return;
  ++count_;
  log_.push_back(operation.describe());
  if (count_ == failAt_) {
    failed_ = true;
    throw OsError(operation.kind, operation.name, errorFor(operation.kind),
                  operation.newName.empty() ? "" : "to '" + operation.newName + "'");
  }
}

}  // namespace grt::test
