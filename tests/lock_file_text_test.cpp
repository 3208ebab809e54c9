#include "platform/lock_file_text.h"

#include <gtest/gtest.h>

namespace grt {
namespace {

TEST(LockFileText, ReadsBackWhatItWrites) {
  const LockFileOwner owner{"node-2.example", 4711, 1765615000};
  EXPECT_EQ(readLockFileText(lockFileText(owner)), owner);
}

TEST(LockFileText, NamesNoRunUnlessTheWholeTextIsARunsLock) {
  const std::string whole = lockFileText({"node", 42, 1765615000});
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty: created, not yet written", ""},
      {"cut before its last line end", whole.substr(0, whole.size() - 1)},
      {"cut after its first line", whole.substr(0, whole.find('\n') + 1)},
      {"a door configuration file", "PCBoard\r\nZOL\r\n"},
      {"no host",
       "grtbook lock file: a run converts the card files here\nhost \nprocess 42\n"
       "started 1\n"},
      {"a process of 0",
       "grtbook lock file: a run converts the card files here\nhost a\nprocess 0\nstarted 1\n"},
      {"a process that is no number",
       "grtbook lock file: a run converts the card files here\nhost a\nprocess 4x\nstarted 1\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(readLockFileText(c.text).has_value()) << c.what;
  }
}

TEST(LockFileText, SaysWhoHoldsIt) {
  const std::string text = lockFileText({"node", 42, 1000});
  auto running = [](std::int64_t process) { return process == 42; };
  LockHolder here = lockHolderOf(text, "grtbook.lck", "node", 1300, running);
  EXPECT_EQ(here.kind, LockHolder::Kind::kRun);
  EXPECT_EQ(here.process, 42);
  EXPECT_EQ(here.ageSeconds, 300);
  EXPECT_TRUE(here.thisHost);
  EXPECT_TRUE(here.running);

  // Another machine's process is never looked for among this machine's.
  LockHolder there = lockHolderOf(text, "grtbook.lck", "other", 1300, running);
  EXPECT_EQ(there.host, "node");
  EXPECT_FALSE(there.thisHost);
  EXPECT_FALSE(there.running);

  EXPECT_EQ(lockHolderOf("notes", "grtbook.lck", "node", 1300, running).kind,
            LockHolder::Kind::kUnknownFile);
}

TEST(LockFileText, GivesAnAgeInTheUnitThatFitsIt) {
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {{-5, "0 seconds"},     {1, "1 second"},   {119, "119 seconds"}, {120, "2 minutes"},
               {7199, "119 minutes"}, {7200, "2 hours"}, {172800, "2 days"}};
  for (const auto& c : cases) EXPECT_EQ(ageText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace grt
