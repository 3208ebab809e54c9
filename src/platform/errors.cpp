#include "platform/errors.h"

#include <cstring>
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

// The signal's name as the shell gives it. A table of our own rather than the C library's: not
// every C library can name a signal, and only these four ever stop a run.
std::string signalName(int signalNumber) {
  switch (signalNumber) {
    case kHangupSignal:
      return "SIGHUP";
    case kInterruptSignal:
      return "SIGINT";
    case kQuitSignal:
      return "SIGQUIT";
    case kTerminateSignal:
      return "SIGTERM";
  }
  return "signal " + std::to_string(signalNumber);
}

}  // namespace

OsError::OsError(std::string operation, std::string fileName, int errorNumber, std::string detail)
    : OsError(std::move(operation), std::move(fileName), errorNumber, std::move(detail),
              // A failure whose reason was lost never reads as "Success".
              errorNumber != 0 ? std::strerror(errorNumber) : "the system gave no reason") {}

OsError::OsError(std::string operation, std::string fileName, int errorNumber, std::string detail,
                 const std::string& reason)
    : FileError(osMessage(operation, fileName, detail, reason), fileName),
      errorNumber_(errorNumber) {}

DataError::DataError(std::string fileName, std::string problem)
    : FileError("'" + fileName + "' " + problem, fileName), problem_(std::move(problem)) {}

DirectoryReplaced::DirectoryReplaced(const std::string& directory)
    : FileError("'" + directory + "' is no longer the directory it was when the run began",
                directory) {}

Interrupted::Interrupted(int signalNumber)
    : std::runtime_error(
          stoppedInSystemWords(signalNumber).value_or("stopped by " + signalName(signalNumber))),
      signalNumber_(signalNumber) {}

}  // namespace grt
