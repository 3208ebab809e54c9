#include "platform/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system_platform.h"
#include "program_version.h"

namespace grt {

namespace {

constexpr std::string_view kPackageName = "grtbook-upgrade";

std::string versionText(std::string_view programName) {
  std::string text(programName);
  if (programName != kPackageName) text += " (" + std::string(kPackageName) + ")";
  // As GNU tools give it: the version, then the copyright, the licence and the warranty there is
  // not, in the words of LICENSE.
  return text + " " + std::string(kProgramVersion) +
         "\n"
         "Copyright (C) 2026 The grtbook-upgrade authors.\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

int printInfo(std::string_view programName, std::string_view text) {
  errno = 0;
  const bool written = writeStandardText(StandardStream::kOutput, text) && std::fflush(stdout) == 0;
  if (written) return 0;
  const int error = errno;
  std::string message(programName);
  message += ": cannot write to standard output";
  if (error != 0) message += std::string(": ") + std::strerror(error);
  writeStandardText(StandardStream::kError, message + "\n");
  return 1;
}

}  // namespace

std::string commandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  // Only leading blanks go. Trailing ones stay: on this file system a name may end in a blank,
  // and one that reaches us was quoted on purpose; the error for a missing file shows it inside
  // the quotes, so a stray blank is easy to spot there.
  tail.erase(0, tail.find_first_not_of(' '));
  return tail;
}

std::vector<std::string> splitWindowsCommandLine(std::string_view line) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  }
  while (i < line.size() && !isBlank(line[i])) ++i;
  std::vector<std::string> arguments;
  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) return arguments;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') {
          ++backslashes;
          ++i;
        }
        const bool beforeQuote = i < line.size() && line[i] == '"';
        argument.append(beforeQuote ? backslashes / 2 : backslashes, '\\');
        if (beforeQuote && backslashes % 2 == 1) {
          argument += '"';
          ++i;
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += line[i++];
      }
    }
    arguments.push_back(std::move(argument));
  }
}

InfoRequest infoRequest(int argc, const char* const* argv) {
  if (argc != 2) return InfoRequest::kNone;
  const std::string_view argument = argv[1];
  if (argument == "--help") return InfoRequest::kHelp;
#ifdef _WIN32
  // Every Windows program answers /? with its usage, and no file can be named so there.
  if (argument == "/?") return InfoRequest::kHelp;
#endif
  if (argument == "--version") return InfoRequest::kVersion;
  return InfoRequest::kNone;
}

std::optional<int> answerInfoRequest(int argc, const char* const* argv,
                                     std::string_view programName, std::string_view helpText) {
  switch (infoRequest(argc, argv)) {
    case InfoRequest::kHelp:
      return printInfo(programName, helpText);
    case InfoRequest::kVersion:
      return printInfo(programName, versionText(programName));
    case InfoRequest::kNone:
      break;
  }
  return std::nullopt;
}

}  // namespace grt
