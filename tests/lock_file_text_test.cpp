/*
 * Tests how a lock file's text is written, read back and judged. lockFileText turns a
 * LockFileOwner into text and readLockFileText parses it back. Anything that is not a whole run's
 * lock reads as no owner. lockHolderOf reads a text and uses a LockJudge to give its holder a
 * Standing. The judge carries this run's own owner record, the current time, whether the directory
 * is local, and a look function that reports on one process. ageText formats an age in seconds.
 */
#include "platform/lock_file_text.h"

#include <gtest/gtest.h>

namespace grt {
namespace {

using Standing = LockHolder::Standing;

// A run of machine "m1", boot "b1", process id space "p1", as a lock file names it.
LockFileOwner runOf(std::int64_t process, std::int64_t processStart) {
  // The fields are host, machine, boot, process space, process, process start, and the time the
  // lock was taken (1000). Against the judges' clock of 1300, that time gives the 300-second ages
  // checked below.
  return {"node", "m1", "b1", "p1", process, processStart, 1000};
}

TEST(LockFileText, ReadsBackWhatItWrites) {
  const LockFileOwner owner{"node-2.example",
                            "3d1219c7c4c5404aaa1f6d2a48adfda4",
                            "be070d37-bd2a-43a2-98df-05cd686e6648",
                            "4026531836",
                            4711,
                            88123,
                            1765615000};
  // Round-trips all seven fields, with long ids and a realistic time, and compares the parsed
  // owner whole.
  EXPECT_EQ(readLockFileText(lockFileText(owner)), owner);
}

TEST(LockFileText, NamesNoRunUnlessTheWholeTextIsARunsLock) {
  // A complete lock's text, cut at several places below, so each truncation a reader could meet
  // while the file is still being written is rejected.
  const std::string whole = lockFileText(runOf(42, 7));
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty: created, not yet written", ""},
      {"cut before its last line end", whole.substr(0, whole.size() - 1)},
      {"cut after its first line", whole.substr(0, whole.find('\n') + 1)},
      {"cut after its machine id", whole.substr(0, whole.find("\nboot") + 1)},
      {"a door configuration file", "PCBoard\r\nZOL\r\n"},
      {"no host",
       "grtbook lock file: a run converts the card files here\nhost \nprocess 42\n"
       "started 1\n"},
      {"a process of 0",
       "grtbook lock file: a run converts the card files here\nhost a\nprocess 0\nstarted 1\n"},
      {"a process that is no number",
       "grtbook lock file: a run converts the card files here\nhost a\nprocess 4x\nstarted 1\n"},
      {"a machine id without a process start",
       "grtbook lock file: a run converts the card files here\nhost a\nmachine m1\nboot b1\n"
       "process-space p1\nprocess 4\nstarted 1\n"},
  };
  // Every case must read as no owner, since none is a complete, valid run's lock.
  for (const auto& c : cases) {
    EXPECT_FALSE(readLockFileText(c.text).has_value()) << c.what;
  }
}

// Every kind of lock file a run may find, and what it proves. Only a lock of this machine, boot
// and process id space whose process is gone or is another program now, and one of an earlier
// boot on a disk no other machine reaches, is a run that has ended.
TEST(LockFileText, JudgesALockByMachineBootProcessSpaceAndStart) {
  const std::string earlierVersion =
      "grtbook lock file: a run converts the card files here\nhost node\nprocess 42\n"
      "started 1000\n";
  auto withMachine = [](std::string host, std::string machine, std::string boot,
                        std::string space) {
    return lockFileText(
        {std::move(host), std::move(machine), std::move(boot), std::move(space), 42, 7, 1000});
  };
  const struct {
    const char* what;
    std::string text;
    // With boot times, a share instead of a local disk changes the result: the same earlier boot
    // gives kEarlierBootOrTwin there rather than kEarlierBoot.
    bool local;             // the directory is on a local file system
    // Either empty, meaning the process is not seen, or seen with its start time; an empty start
    // means it could not be read.
    ProcessSeen process42;  // what this machine says of its process 42
    Standing standing;
  } cases[] = {
      {"running here", lockFileText(runOf(42, 7)), true, {true, 7}, Standing::kRunning},
      {"running here, its start unreadable",
       lockFileText(runOf(42, 7)),
       true,
       {true, {}},
       Standing::kRunning},
      {"running here, its start not read when it locked",
       lockFileText(runOf(42, 0)),
       true,
       {true, 9},
       Standing::kRunning},
      {"ended here", lockFileText(runOf(42, 7)), false, {}, Standing::kEnded},
      {"its number another program's",
       lockFileText(runOf(42, 7)),
       false,
       {true, 9},
       Standing::kNumberReused},
      {"another process id space",
       withMachine("node", "m1", "b1", "p2"),
       true,
       {},
       Standing::kOtherProcessSpace},
      {"an earlier boot, on a local disk",
       withMachine("node", "m1", "b0", "p1"),
       true,
       {},
       Standing::kEarlierBoot},
      {"an earlier boot or a twin, on a share",
       withMachine("node", "m1", "b0", "p1"),
       false,
       {},
       Standing::kEarlierBootOrTwin},
      {"a boot that was not read",
       withMachine("node", "m1", "", "p1"),
       true,
       {},
       Standing::kEarlierBootOrTwin},
      {"another machine of this name",
       withMachine("node", "m2", "b1", "p1"),
       true,
       {true, 7},
       Standing::kOtherMachineOfThisName},
      {"another machine",
       withMachine("node-2", "m2", "b1", "p1"),
       true,
       {true, 7},
       Standing::kOtherMachine},
      {"an earlier version's", earlierVersion, true, {}, Standing::kUnknownMachine},
      {"Windows, within the drift of its boot time",
       withMachine("node", "m1", "5000", "p1"),
       false,
       {true, 7},
       Standing::kRunning},
      {"Windows, another boot",
       withMachine("node", "m1", "5051", "p1"),
       true,
       {},
       Standing::kEarlierBoot},
      {"Windows, another machine of the same boot time",
       withMachine("node-2", "m2", "5020", "p1"),
       true,
       {true, 7},
       Standing::kOtherMachine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The judge is this run on node/m1/b1/p1, with the clock at 1300. Its look function is null
    // here and is set two lines on, once the case's answer is known.
    LockJudge judge{{"node", "m1", "b1", "p1", 1, 1, 0}, 1300, c.local, nullptr};
    // Windows cases use a boot time in place of a boot id. Against 5020, a lock at 5000 (20 away)
    // counts as this boot, while one at 5051 (31 away) does not.
    if (std::string(c.what).starts_with("Windows")) judge.self.boot = "5020";
    const ProcessSeen seen = c.process42;
    // Only process 42 is ever reported, and any other number is not seen. The lambda holds a
    // reference to seen, which lives through this loop pass.
    judge.look = [&seen](std::int64_t process) { return process == 42 ? seen : ProcessSeen{}; };
    const LockHolder holder = lockHolderOf(c.text, "grtbook.lck", judge);
    EXPECT_EQ(holder.kind, LockHolder::Kind::kRun);
    EXPECT_EQ(holder.standing, c.standing);
    EXPECT_EQ(holder.process, 42);
    EXPECT_EQ(holder.ageSeconds, 300);
    // Only these three standings mean the run is over. Every other standing, including the
    // uncertain ones, keeps the lock held.
    const bool ended = c.standing == Standing::kEnded || c.standing == Standing::kNumberReused ||
                       c.standing == Standing::kEarlierBoot;
    EXPECT_EQ(holder.ended(), ended);
  }
}

// Without a machine id (a container started without one) a run still knows its own boot, and
// judges the runs of that boot by their processes; a lock of another boot it cannot place.
TEST(LockFileText, WithoutMachineIdsOnlyTheBootTellsTheMachine) {
  // The empty machine id is this run without one. Its look function never sees any process, so
  // every lock of this boot reads as ended.
  LockJudge judge{
      {"node", "", "b1", "p1", 1, 1, 0}, 1300, true, [](std::int64_t) { return ProcessSeen{}; }};
  const struct {
    const char* what;
    LockFileOwner owner;
    Standing standing;
  } cases[] = {
      {"this boot, its process gone", {"node", "", "b1", "p1", 42, 7, 1000}, Standing::kEnded},
      {"this boot, by a run with a machine id",
       {"node", "m1", "b1", "p1", 42, 7, 1000},
       Standing::kEnded},
      {"another boot", {"node", "", "b0", "p1", 42, 7, 1000}, Standing::kUnknownMachine},
      {"Windows' boot time, the same",
       {"node", "", "1000", "", 42, 7, 1000},
       Standing::kUnknownMachine},
  };
  for (const auto& c : cases) {
    // The change to self.boot stays for later passes. The Windows case comes last, so no other
    // case sees it.
    if (std::string(c.what).starts_with("Windows")) judge.self.boot = "1000";
    EXPECT_EQ(lockHolderOf(lockFileText(c.owner), "grtbook.lck", judge).standing, c.standing)
        << c.what;
  }
  // Text that is not a lock file at all is reported as an unknown file, not as a run.
  EXPECT_EQ(lockHolderOf("notes", "grtbook.lck", judge).kind, LockHolder::Kind::kUnknownFile);
}

TEST(LockFileText, GivesAnAgeInTheUnitThatFitsIt) {
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {{-5, "0 seconds"},     {1, "1 second"},   {119, "119 seconds"}, {120, "2 minutes"},
               {7199, "119 minutes"}, {7200, "2 hours"}, {172800, "2 days"}};
  // Negative ages show as 0 seconds. Units switch at 120 seconds and 7200 seconds, and values are
  // truncated: 7199 gives 119 minutes, not 2 hours.
  for (const auto& c : cases) EXPECT_EQ(ageText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace grt
