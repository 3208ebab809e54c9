#include "platform/errors.h"

#include <string.h>

#include <string>

#include "platform/signals.h"

namespace grt {

namespace {

std::string osMessage(const std::string& operation, const std::string& fileName,
                      const std::string& detail, const std::string& reason) {
  std::string message = "cannot " + operation + " '" + fileName + "'";
  if (!detail.empty()) message += " " + detail;
  return message + ": " + reason;
}

}  // namespace

OsError::OsError(std::string operation, std::string fileName, int errorNumber, std::string detail)
    : OsError(std::move(operation), std::move(fileName), errorNumber, std::move(detail),
              strerror(errorNumber)) {}

OsError::OsError(std::string operation, std::string fileName, int errorNumber, std::string detail,
                 const std::string& reason)
    : FileError(osMessage(operation, fileName, detail, reason), fileName),
      errorNumber_(errorNumber) {}

DataError::DataError(std::string fileName, std::string problem)
    : FileError("'" + fileName + "' " + problem, fileName), problem_(std::move(problem)) {}

Interrupted::Interrupted(int signalNumber)
    : std::runtime_error(std::string("stopped by SIG") + signalAbbreviation(signalNumber)),
      signalNumber_(signalNumber) {}

}  // namespace grt
