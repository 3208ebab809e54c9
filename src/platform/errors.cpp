#include "platform/errors.h"

#include <signal.h>
#include <string.h>

#include <string>

namespace grt {

namespace {

std::string osMessage(const std::string& operation, const std::string& fileName, int errorNumber,
                      const std::string& detail) {
  std::string message = "cannot " + operation + " '" + fileName + "'";
  if (!detail.empty()) message += " " + detail;
  return message + ": " + strerror(errorNumber);
}

// The signals that interrupt a run, by the names the shell uses. A table of our own rather than
// the C library's: not every C library can name a signal.
std::string signalName(int signalNumber) {
  switch (signalNumber) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP:
      return "SIGHUP";
#endif
  }
  return "signal " + std::to_string(signalNumber);
}

}  // namespace

OsError::OsError(std::string operation, std::string fileName, int errorNumber, std::string detail)
    : FileError(osMessage(operation, fileName, errorNumber, detail), fileName),
      errorNumber_(errorNumber) {}

DataError::DataError(std::string fileName, std::string problem)
    : FileError("'" + fileName + "' " + problem, fileName), problem_(std::move(problem)) {}

Interrupted::Interrupted(int signalNumber)
    : std::runtime_error("stopped by " + signalName(signalNumber)), signalNumber_(signalNumber) {}

}  // namespace grt
