#pragma once

// The program's own errors: the operating system's failures, input it refuses, and a stop by a
// signal. Each is thrown where it happens and turned into a message and an exit status in one
// place.

#include <stdexcept>
#include <string>

namespace grt {

// What went wrong with one file: an OsError or a DataError. Where both are reported alike, one
// catch of this serves them.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& message, std::string fileName)
      : std::runtime_error(message), fileName_(std::move(fileName)) {}

  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// A failure reported by the operating system, with what was being done and to which file.
class OsError : public FileError {
 public:
  // detail, when given, follows the quoted file name: "cannot rename 'a' to 'b': reason".
  OsError(std::string operation, std::string fileName, int errorNumber, std::string detail = "");
  // For a system whose error codes are not errno values (Windows' GetLastError): errorNumber is
  // that system's code and reason its own text for it.
  OsError(std::string operation, std::string fileName, int errorNumber, std::string detail,
          const std::string& reason);

  int errorNumber() const { return errorNumber_; }

 private:
  int errorNumber_;
};

// Input that the program refuses: a file whose contents are not what they must be.
class DataError : public FileError {
 public:
  DataError(std::string fileName, std::string problem);

  const std::string& problem() const { return problem_; }

 private:
  std::string problem_;
};

// A directory held open by the run is no longer the one its path leads to: renamed or swapped
// along the way since it was opened. Nothing was done in either. The message names the directory
// and gives no advice: the program that caught it knows what to say.
class DirectoryReplaced : public FileError {
 public:
  explicit DirectoryReplaced(const std::string& directory);
};

// A termination signal (SIGINT, SIGQUIT, SIGTERM, SIGHUP) arrived; the run unwinds and then dies by
// it.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signalNumber);
  int signalNumber() const { return signalNumber_; }

 private:
  int signalNumber_;
};

}  // namespace grt
