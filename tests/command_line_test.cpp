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
    std::vector<const char*> argv = {"grtbook-upgrade"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE("expecting '" + c.tail + "'");

    EXPECT_EQ(commandTail(static_cast<int>(argv.size()), argv.data()), c.tail);
  }
}

}  // namespace
}  // namespace grt
