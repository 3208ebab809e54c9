#include "support/faulty_file_system.h"

#include <errno.h>

#include <map>

#include "platform/errors.h"

namespace grt::test {

namespace {

// What the operating system typically reports for each kind of failure.
int errorFor(const std::string& operation) {
  static const std::map<std::string, int> errors{
      {"open", EACCES}, {"create", EACCES}, {"read", EIO},      {"write", ENOSPC},
      {"sync", EIO},    {"close", EIO},     {"remove", EACCES}, {"rename", EXDEV},
      {"syncdir", EIO}, {"examine", EIO},   {"resolve", EIO},   {"lock", EIO},
  };
  auto found = errors.find(operation);
  return found == errors.end() ? EIO : found->second;
}

}  // namespace

void FaultyFileSystem::step(const FileOperation& operation) {
  // Looking is not failing: these answer a question, and a listing that fails only costs the
  // lookup of a name in another case (the exact name is still used).
  if (operation.kind == "exists" || operation.kind == "access" || operation.kind == "list") return;
  ++count_;
  log_.push_back(operation.describe());
  if (count_ == failAt_) {
    failed_ = true;
    throw OsError(operation.kind, operation.name, errorFor(operation.kind),
                  operation.newName.empty() ? "" : "to '" + operation.newName + "'");
  }
}

}  // namespace grt::test
