/*
 * Builds the message text of three exception types and keeps the parts each was built from; each
 * passes its text to std::runtime_error, so what() gives the whole message.
 */
#include "platform/os_error.h"

#include <signal.h>
#include <string.h>

namespace grt {

namespace {

std::string osMessage(const std::string& operation, const std::string& fileName, int errorNumber,
                      const std::string& detail) {
  // Example: operation "open", file "cat1.dat", ENOENT and no detail give "cannot open 'cat1.dat':
  // No such file or directory".
  std::string message = "cannot " + operation + " '" + fileName + "'";
  if (!detail.empty()) message += " " + detail;
  return message + ": " + strerror(errorNumber);
}

}  // namespace

// The base is built first, so osMessage reads operation and fileName before they are moved into
// the members.
OsError::OsError(std::string operation, std::string fileName, int errorNumber, std::string detail)
    : std::runtime_error(osMessage(operation, fileName, errorNumber, detail)),
      operation_(std::move(operation)),
      fileName_(std::move(fileName)),
      errorNumber_(errorNumber) {}

DataError::DataError(std::string fileName, std::string problem)
    : std::runtime_error("'" + fileName + "' " + problem),
      fileName_(std::move(fileName)),
      problem_(std::move(problem)) {}

Interrupted::Interrupted(int signalNumber)
    : std::runtime_error(std::string("stopped by SIG") + sigabbrev_np(signalNumber)),
      signalNumber_(signalNumber) {}

}  // namespace grt
