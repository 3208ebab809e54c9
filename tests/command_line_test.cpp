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
    const std::vector<std::string> arguments(c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE("expecting '" + c.tail + "'");

    EXPECT_EQ(commandTail(arguments), c.tail);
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
    std::vector<const char*> argv = {"grtbook-upgrade"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(infoRequest(static_cast<int>(argv.size()), argv.data()), c.request)
        << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace grt
