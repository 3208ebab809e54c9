/*
 * Tests three command-line helpers against tables of cases. commandTail joins a program's
 * arguments into one file name, splitWindowsCommandLine cuts a raw Windows command line into
 * arguments after the program name, and infoRequest tells a bare help or version request from a
 * file name. Each test loops over its table and names the failing input, so one wrong case does
 * not hide the others.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grt {
namespace {

struct TailCase {
  std::vector<const char*> arguments;  // after the program name
  std::string tail;
};

// Arguments are joined with one space and only leading spaces are dropped. So {"", "door.cfg"}
// joins to " door.cfg" and comes out as "door.cfg", while a trailing space or a leading tab stays.
const std::vector<TailCase> kTailCases = {
    {{}, ""},
    {{"door.cfg"}, "door.cfg"},
    {{"my", "door.cfg"}, "my door.cfg"},
    {{"my door.cfg"}, "my door.cfg"},
    {{"a  b.cfg"}, "a  b.cfg"},
    {{"  door.cfg"}, "door.cfg"},
    {{"", "door.cfg"}, "door.cfg"},
    {{"   "}, ""},
    {{"", ""}, ""},
    {{"--help"}, "--help"},
    {{"door.cfg "}, "door.cfg "},
    {{"\tdoor.cfg"}, "\tdoor.cfg"},
};

TEST(CommandTail, JoinsTheArgumentsIntoOneNameWithoutLeadingBlanks) {
  for (const TailCase& c : kTailCases) {
    // commandTail takes strings, so the case's C strings are copied into a vector of them first.
    const std::vector<std::string> arguments(c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE("expecting '" + c.tail + "'");

    EXPECT_EQ(commandTail(arguments), c.tail);
  }
}

// Microsoft's own examples of how its C runtime splits a command line, and the program's name.
TEST(SplitWindowsCommandLine, SplitsAsTheCRuntimeDoes) {
  struct Case {
    std::string line;
    std::vector<std::string> arguments;
  };
  // The program name is dropped even when it is quoted and holds spaces. Backslashes stay literal
  // unless a quote follows them: an even run before a quote is halved and the quote opens or
  // closes a quoted part, while an odd run is halved and keeps the quote as a character.
  const std::vector<Case> cases = {
      {R"(grtbook-upgrade.exe GRTBOOK.CFG)", {"GRTBOOK.CFG"}},
      {R"(grtbook-upgrade.exe)", {}},
      {R"(grtbook-upgrade.exe   )", {}},
      {R"("C:\Program Files\grtbook-upgrade.exe" my door.cfg)", {"my", "door.cfg"}},
      {R"(x.exe "my door.cfg")", {"my door.cfg"}},
      {R"(x.exe "a b c" d e)", {"a b c", "d", "e"}},
      {R"(x.exe "ab\"c" "\\" d)", {"ab\"c", "\\", "d"}},
      {R"(x.exe a\\\b d"e f"g h)", {"a\\\\\\b", "de fg", "h"}},
      {R"(x.exe a\\\"b c d)", {"a\\\"b", "c", "d"}},
      {R"(x.exe a\\\\"b c" d e)", {"a\\\\b c", "d", "e"}},
      {R"(x.exe a"b"" c d)", {"ab\" c d"}},
      {R"(x.exe "" x)", {"", "x"}},
      {"x.exe\tC:\\PCB\\GRTBOOK.CFG\t", {"C:\\PCB\\GRTBOOK.CFG"}},
      {"x.exe /?", {"/?"}},
      {"x.exe \xc3\xa9t\xc3\xa9.cfg", {"\xc3\xa9t\xc3\xa9.cfg"}},  // UTF-8 passes whole
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitWindowsCommandLine(c.line), c.arguments) << c.line;
  }
}

TEST(InfoRequest, OnlyAWholeCommandLineOfHelpOrVersionIsARequest) {
  struct Case {
    std::vector<const char*> arguments;
    InfoRequest request;
  };
  const std::vector<Case> cases = {
      {{"--help"}, InfoRequest::kHelp},
      {{"--version"}, InfoRequest::kVersion},
      {{}, InfoRequest::kNone},
      {{"door.cfg"}, InfoRequest::kNone},
      {{"./--help"}, InfoRequest::kNone},     // a file of that name
      {{"--help", "x"}, InfoRequest::kNone},  // the file "--help x"
      {{" --help"}, InfoRequest::kNone},
      {{"-h"}, InfoRequest::kNone},
      {{"--HELP"}, InfoRequest::kNone},
#ifdef _WIN32
      {{"/?"}, InfoRequest::kHelp},  // no Windows file is named so
#else
      {{"/?"}, InfoRequest::kNone},  // the file "?" in the root directory
#endif
      {{"/?", "x"}, InfoRequest::kNone},
  };
  for (const Case& c : cases) {
    // argv starts with a program name as main receives it, so argc is one more than the case's own
    // argument count.
    std::vector<const char*> argv = {"grtbook-upgrade"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(infoRequest(static_cast<int>(argv.size()), argv.data()), c.request)
        << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace grt
