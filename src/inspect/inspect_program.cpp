#include "inspect/inspect_program.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inspect/card_inspection.h"
#include "inspect/compare_order.h"
#include "inspect/conversion_check.h"
#include "inspect/conversion_estimate.h"
#include "platform/command_line.h"
#include "platform/paths.h"
#include "platform/system_parts.h"
#include "platform/system_platform.h"
#include "text/message_text.h"

namespace {

// Lines of text, broken at words to fit a console window that would break them anywhere.
void print(grt::StandardStream stream, const std::string& lines) {
  grt::writeStandardText(stream, grt::wrappedLines(lines, grt::standardStreamColumns(stream)));
}

// A message on standard error with the program's name, without a control byte from a file name.
void printError(const std::string& message) {
  print(grt::StandardStream::kError,
        "grtbook-inspect: " + grt::withoutControlBytes(message) + "\n");
}

constexpr const char* kUsage =
    "usage: grtbook-inspect [--cards] FILE...\n"
    "       grtbook-inspect --compare OLD NEW\n";

// The names the arguments stand for, in their order, wildcards expanded where the shell leaves them
// to the program (Windows). nullopt after a message when a pattern matches no file, or matches
// more than one where one name is wanted.
std::optional<std::vector<std::string>> expandedNames(const std::vector<std::string>& arguments,
                                                      bool oneEach) {
  std::vector<std::string> names;
  for (const std::string& argument : arguments) {
    std::vector<std::string> matching;
    try {
      matching = grt::namesMatching(argument);
    } catch (const std::exception& error) {
      printError(error.what());
      return std::nullopt;
    }
    if (matching.empty() || (oneEach && matching.size() > 1)) {
      printError("'" + argument + "' matches " +
                 (matching.empty() ? "no file" : "more than one file; --compare takes one each"));
      return std::nullopt;
    }
    names.insert(names.end(), matching.begin(), matching.end());
  }
  return names;
}

// grtbook-inspect --compare OLD NEW: 0 when every file was carried, 1 when any was not, 2 when
// the arguments cannot be compared.
int compareMain(const std::vector<std::string>& arguments, grt::FileSystem& files) {
  if (arguments.size() != 3) {
    print(grt::StandardStream::kError,
          std::string("grtbook-inspect: --compare takes two names, OLD and NEW\n") + kUsage);
    return 2;
  }
  const std::optional<std::vector<std::string>> names =
      expandedNames({arguments[1], arguments[2]}, true);
  if (!names) return 2;
  try {
    bool allCarried = true;
    const grt::Comparison comparison = grt::compareBoth(files, (*names)[0], (*names)[1]);
    for (const grt::FileCheck& check : comparison.checks) {
      allCarried = allCarried && check.carried;
      print(grt::StandardStream::kOutput, check.line + "\n");
    }
    if (allCarried) return 0;
    // Half converted, NEW fails whichever way round the names are given.
    if (comparison.stoppedRun) {
      printError(grt::stoppedRunNote((*names)[1], comparison.direction));
      return 1;
    }
    if (std::optional<std::string> note = grt::swappedOrderNote(files, (*names)[0], (*names)[1])) {
      printError(*note);
    }
    return 1;
  } catch (const grt::CompareUsageError& error) {
    printError(error.what());
    return 2;
  } catch (const std::exception& error) {
    printError(error.what());
    return 1;
  }
}

std::string helpText() {
  return "Usage: grtbook-inspect [--cards] FILE...\n"
         "  or:  grtbook-inspect --compare OLD NEW\n"
         "  or:  grtbook-inspect --help | --version\n"
         "\n"
         "Shows what category files of the Greetingsbook Door hold, before or after\n"
         "grtbook-upgrade converts them: a line for each file with its layout (old,\n"
         "converted, invalid or unreadable), its header count and its cards, then how\n"
         "many active cards the old-layout files hold and about how long converting\n"
         "them takes. --cards lists every record as well. With --compare it checks\n"
         "that NEW (a file or a directory) is exactly the conversion of OLD, its\n"
         "backup; given a converted file or directory first and its grtbook-downgrade\n"
         "second, that every card came back. It only reads; no file is changed. A file\n"
         "named --help, --version, --cards or --compare is reached as " +
         grt::pathInDirectory(".", "--help") +
         " and so on.\n"
         "\n"
         "Exit status: 0 every file is valid (with --compare: every file was carried);\n"
         "1 a file is invalid or unreadable, or was not carried (the others are still\n"
         "shown); 2 no file named, or OLD and NEW cannot be compared.\n"
         "\n"
         "Full documentation: " +
         grt::fullDocumentation("grtbook-inspect") + "\n";
}

// The reports themselves, once the standard streams are there; returns the exit status.
int inspect(int argc, char** argv) {
  if (std::optional<int> status =
          grt::answerInfoRequest(argc, argv, "grtbook-inspect", helpText())) {
    return *status;
  }
  std::vector<std::string> arguments = grt::programArguments(argc, argv);
  std::unique_ptr<grt::FileSystem> files = grt::makeSystemFileSystem();
  if (!arguments.empty() && arguments[0] == "--compare") return compareMain(arguments, *files);
  grt::InspectionDetail detail = grt::InspectionDetail::kSummary;
  if (!arguments.empty() && arguments[0] == "--cards") {
    detail = grt::InspectionDetail::kEveryRecord;
    arguments.erase(arguments.begin());
  }
  if (arguments.empty()) {
    print(grt::StandardStream::kError, kUsage);
    return 2;
  }
  const std::optional<std::vector<std::string>> expanded = expandedNames(arguments, false);
  if (!expanded) return 2;
  const std::vector<std::string>& names = *expanded;
  bool utf8 = grt::standardOutputTakesUtf8();
  // The codes of the converted files are weighed against the clock as a conversion weighs them.
  const grt::ClockReading reading = grt::makeSystemClock()->now();
  const grt::DateCodeParts clock = grt::clockDateTime(reading.dateText, reading.timeText);
  grt::DatabaseCodes codes;
  bool allValid = true;
  std::int64_t oldCards = 0;
  int oldFiles = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    grt::Inspection inspection;
    try {
      inspection = grt::inspectCategoryFile(*files, names[i], utf8, detail, clock);
    } catch (const std::exception& error) {
      printError(error.what());
    }
    allValid = allValid && inspection.valid;
    if (inspection.codes.highest) {
      grt::weighCode(codes, inspection.codes.highestFile, 0,
                     grt::makeDateCode(*inspection.codes.highest), clock);
    }
    if (inspection.oldActiveCount) {
      oldCards += *inspection.oldActiveCount;
      ++oldFiles;
    }
    // Listed record by record, the files stand apart.
    std::string lines = i > 0 && detail == grt::InspectionDetail::kEveryRecord ? "\n" : "";
    for (const std::string& line : inspection.lines) lines += line + "\n";
    print(grt::StandardStream::kOutput, lines);
  }
  if (oldFiles > 0) {
    // Appended, not added to a literal: g++ 12 at -O3 warns falsely of an overlapping copy there.
    std::string estimate = detail == grt::InspectionDetail::kEveryRecord ? "\n" : "";
    estimate += grt::conversionEstimateLine(oldCards, oldFiles, codes, clock);
    estimate += "\n";
    print(grt::StandardStream::kOutput, estimate);
  }
  return allValid ? 0 : 1;
}

}  // namespace

int grt::runInspector(int argc, char** argv) {
  openMissingStandardStreams();
  const int status = inspect(argc, argv);
  std::fflush(stdout);
  waitForKeyIfAloneInConsole();
  return status;
}
