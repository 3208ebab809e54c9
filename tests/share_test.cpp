// A door directory on a network share that two nodes mount: the real programs on two sshfs
// mounts of one directory, with every cache of the FUSE client in the way. A card the door takes
// on the other node is never lost, two runs on two nodes never both go on, and every message
// keeps its reason.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "cards/card_records.h"
#include "cards/category_replacement.h"
#include "screen/screen_texts.h"
#include "support/built_programs.h"
#include "support/card_fixtures.h"
#include "support/door_config_text.h"
#include "support/fast_clock.h"
#include "support/pty_runner.h"
#include "support/ssh_share.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

constexpr const char* kDoorsCard = "taken on node 2";

void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// cat1.dat with `cards` active cards, cat2.dat with two; door.cfg naming both.
void writeDatabase(const fs::path& directory, int cards) {
  std::vector<OldCardRecord> many;
  for (int i = 0; i < cards; ++i) many.push_back(test::oldCard(1, "card " + std::to_string(i)));
  writeFile(directory / "cat1.dat", test::oldCategoryFile(static_cast<std::int16_t>(cards), many));
  writeFile(directory / "cat2.dat",
            test::oldCategoryFile(2, {test::oldCard(1, "one"), test::oldCard(1, "two")}));
  const std::string config = test::doorConfigText("Test BBS", "Since 1993", {"Many", "Two"});
  writeFile(directory / "door.cfg", Bytes(config.begin(), config.end()));
}

// The door of version 1.3 takes a card as it does: the record behind the last one, then the
// header's count, written in place.
void doorTakesCard(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << file;
  OldRecordImage header{};
  ASSERT_EQ(::pread(fd, header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
  OldCardRecord head = OldCardRecord::decode(header);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  const OldRecordImage card = test::oldCard(1, kDoorsCard).encode();
  ASSERT_EQ(::pwrite(fd, card.data(), card.size(), st.st_size), static_cast<ssize_t>(card.size()));
  ++head.status;
  header = head.encode();
  ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
  ASSERT_EQ(::close(fd), 0);
}

std::int16_t headerCount(const Bytes& file) {
  return static_cast<std::int16_t>(file.at(0) | (file.at(1) << 8));
}

bool holdsText(const Bytes& file, const std::string& text) {
  return std::search(file.begin(), file.end(), text.begin(), text.end()) != file.end();
}

test::PtyProgram conversionOn(const fs::path& node, int speedUp) {
  test::PtyProgram program;
  program.path = test::conversionProgram(Direction::kUpgrade);
  program.arguments = {"door.cfg"};
  program.workingDirectory = node.string();
  program.environment = test::fastClockEnvironment(speedUp);
  return program;
}

// Every line of what a program said; none may end in the reason of a call that did not fail.
void expectNoLineEndsInSuccess(const std::string& said) {
  std::size_t at = 0;
  while (at < said.size()) {
    std::size_t end = said.find('\n', at);
    if (end == std::string::npos) end = said.size();
    EXPECT_FALSE(said.substr(at, end - at).ends_with("Success")) << said;
    at = end + 1;
  }
}

// Until the temporary file is on the server: cat1.dat has been read and its conversion is under
// way.
void waitUntilConverting(const test::SshShare& share, test::PtyRunner& run) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(share.server() / kTempFileName)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << run.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The door edits the first card's text in place: the same length and count. A share keeps whole
// seconds, so an edit within the second of the file's last change leaves its time as it was; the
// time is put back here to make that second certain.
void doorEditsFirstCardInTheSameSecond(const fs::path& file, char letter) {
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << file;
  ASSERT_EQ(::pwrite(fd, &letter, 1, kOldRecordLength + 2), 1);
  ASSERT_EQ(::close(fd), 0);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

class ShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = test::SshShare::unavailable(); !why.empty()) GTEST_SKIP() << why;
    GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  }
};

TEST_F(ShareTest, TheDoorsCardTakenOnTheOtherNodeIsNeverLost) {
  test::SshShare share;
  constexpr int kCards = 24;
  writeDatabase(share.server(), kCards);
  // Node 1 sees the files first, so that its caches hold their sizes and times.
  ASSERT_EQ(fs::file_size(share.node(1) / "cat1.dat"), (kCards + 1) * 594u);

  test::PtyRunner run(conversionOn(share.node(1), 8));
  ASSERT_TRUE(run.waitForOutput(kPromptText)) << run.output();
  run.type("P");
  ASSERT_NO_FATAL_FAILURE(waitUntilConverting(share, run));
  doorTakesCard(share.node(2) / "cat1.dat");
  const Bytes doorsFile = test::fileBytes(share.server() / "cat1.dat");

  std::optional<test::ExitStatus> status = run.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->exitCode, 1) << status->describe() << run.output();
  EXPECT_NE(run.output().find("'cat1.dat' changed while it was being converted"), std::string::npos)
      << run.output();
  expectNoLineEndsInSuccess(run.output());
  EXPECT_EQ(test::fileBytes(share.server() / "cat1.dat"), doorsFile)
      << "cat1.dat is as the door left it";
  EXPECT_FALSE(fs::exists(share.server() / kTempFileName));
  EXPECT_FALSE(fs::exists(share.server() / kLockFileName)) << "the run's lock file is gone";

  // A run after it carries the door's card too.
  test::PtyRunner again(conversionOn(share.node(1), 100));
  ASSERT_TRUE(again.waitForOutput(kPromptText)) << again.output();
  again.type("P");
  status = again.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->exitCode, 0) << status->describe() << again.output();
  const Bytes converted = test::fileBytes(share.server() / "cat1.dat");
  EXPECT_EQ(converted.size(), (kCards + 2) * 602u);
  EXPECT_EQ(headerCount(converted), kCards + 1);
  EXPECT_TRUE(holdsText(converted, kDoorsCard));
}

// The door on node 2 overwrites a card's text while node 1 converts its category, within the
// second of the file's last change: header, size and time stay as they were, and only the bytes
// tell. Tried a few times, as the door may come at any point of the conversion.
TEST_F(ShareTest, ACardEditedInPlaceOnTheOtherNodeInTheSameSecondIsNeverLost) {
  constexpr int kCards = 24;
  for (const char letter : {'X', 'Y', 'Z'}) {
    SCOPED_TRACE(std::string("the door writes ") + letter);
    // A share of its own each time: node 1's caches hold nothing of the try before.
    test::SshShare share;
    writeDatabase(share.server(), kCards);
    // Whole seconds, as the share gives them, so that the door's edit can keep the time exactly.
    const struct timespec wholeSecond[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (share.server() / "cat1.dat").c_str(), wholeSecond, 0), 0);
    ASSERT_EQ(fs::file_size(share.node(1) / "cat1.dat"), (kCards + 1) * 594u);

    test::PtyRunner run(conversionOn(share.node(1), 8));
    ASSERT_TRUE(run.waitForOutput(kPromptText)) << run.output();
    run.type("P");
    ASSERT_NO_FATAL_FAILURE(waitUntilConverting(share, run));
    ASSERT_NO_FATAL_FAILURE(doorEditsFirstCardInTheSameSecond(share.node(2) / "cat1.dat", letter));
    const Bytes doorsFile = test::fileBytes(share.server() / "cat1.dat");
    ASSERT_EQ(doorsFile.at(kOldRecordLength + 2), letter);

    std::optional<test::ExitStatus> status = run.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->exitCode, 1) << status->describe() << run.output();
    EXPECT_NE(run.output().find("'cat1.dat' changed while it was being converted"),
              std::string::npos)
        << run.output();
    EXPECT_EQ(test::fileBytes(share.server() / "cat1.dat"), doorsFile)
        << "cat1.dat is as the door left it";
    EXPECT_FALSE(fs::exists(share.server() / kTempFileName));

    // A run after it carries the edited card.
    test::PtyRunner again(conversionOn(share.node(1), 100));
    ASSERT_TRUE(again.waitForOutput(kPromptText)) << again.output();
    again.type("P");
    status = again.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->exitCode, 0) << status->describe() << again.output();
    const Bytes converted = test::fileBytes(share.server() / "cat1.dat");
    ASSERT_EQ(converted.size(), (kCards + 1) * 602u);
    EXPECT_EQ(converted.at(kNewRecordLength + 10), letter);
  }
}

// A run waits at its prompt on one node while a second starts on the other, in both orders: the
// second refuses, naming the first, and changes nothing; the first then finishes.
TEST_F(ShareTest, TwoRunsOnTwoNodesNeverBothGoOn) {
  test::SshShare share;
  for (const auto& [first, second] : {std::pair{1, 2}, std::pair{2, 1}}) {
    SCOPED_TRACE("first on node " + std::to_string(first));
    for (const auto& entry : fs::directory_iterator(share.server())) fs::remove(entry.path());
    writeDatabase(share.server(), 3);
    const Bytes before = test::fileBytes(share.server() / "cat1.dat");

    test::PtyRunner waiting(conversionOn(share.node(first), 100));
    ASSERT_TRUE(waiting.waitForOutput(kPromptText)) << waiting.output();
    test::PtyProgram program = conversionOn(share.node(second), 100);
    program.streams = test::Streams::pipes;
    test::PtyRunner refused(program);
    std::optional<test::ExitStatus> status = refused.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->exitCode, 1) << status->describe();
    EXPECT_EQ(refused.output(), "") << "nothing is drawn";
    EXPECT_TRUE(refused.errorOutput().starts_with("grtbook-upgrade: another run (process " +
                                                  std::to_string(waiting.pid()) +
                                                  " on this machine"))
        << refused.errorOutput();
    EXPECT_TRUE(refused.errorOutput().ends_with("; nothing was changed\n"))
        << refused.errorOutput();
    EXPECT_EQ(test::fileBytes(share.server() / "cat1.dat"), before);
    EXPECT_FALSE(fs::exists(share.server() / kTempFileName));

    waiting.type("P");
    status = waiting.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->exitCode, 0) << status->describe() << waiting.output();
    const Bytes converted = test::fileBytes(share.server() / "cat1.dat");
    EXPECT_EQ(converted.size(), 4 * 602u);
    EXPECT_EQ(headerCount(converted), 3);
    EXPECT_FALSE(fs::exists(share.server() / kLockFileName));
  }
}

test::PtyProgram waitingAtThePrompt(const fs::path& node) {
  test::PtyProgram program;
  program.path = test::conversionProgram(Direction::kUpgrade);
  program.arguments = {"door.cfg"};
  program.workingDirectory = node.string();
  program.streams = test::Streams::pipes;  // the answer is read from standard input, not yet sent
  return program;
}

// Two runs started at the same instant, one on each node, many times over, since a single pair
// proves nothing: of two exclusive creates of the lock file through two mounts the loser may fail
// with EPERM as well as EEXIST, and must then look again instead of going on without a lock.
TEST_F(ShareTest, RunsStartedTogetherOnTwoNodesNeverBothGoOn) {
  test::SshShare share;
  constexpr int kPairs = 20;
  for (int pair = 0; pair < kPairs; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    for (const auto& entry : fs::directory_iterator(share.server())) fs::remove(entry.path());
    writeDatabase(share.server(), 3);
    const Bytes before = test::fileBytes(share.server() / "cat1.dat");

    test::PtyRunner one(waitingAtThePrompt(share.node(1)));
    test::PtyRunner two(waitingAtThePrompt(share.node(2)));
    // Each either asks its question (it holds the lock) or ends refused.
    std::optional<test::ExitStatus> ended[2];
    bool asking[2] = {false, false};
    test::PtyRunner* runs[2] = {&one, &two};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!((ended[0] || asking[0]) && (ended[1] || asking[1]))) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << one.output() << two.output();
      for (int i = 0; i < 2; ++i) {
        if (ended[i] || asking[i]) continue;
        if (runs[i]->output().find(kPromptText) != std::string::npos) {
          asking[i] = true;
        } else {
          ended[i] = runs[i]->waitForExit(std::chrono::milliseconds(5));
        }
      }
    }
    EXPECT_EQ(asking[0] + asking[1], 1) << "exactly one run goes on\n"
                                        << one.errorOutput() << "\n"
                                        << two.errorOutput();
    for (int i = 0; i < 2; ++i) {
      if (ended[i]) {
        EXPECT_EQ(ended[i]->exitCode, 1) << ended[i]->describe() << runs[i]->errorOutput();
        EXPECT_NE(runs[i]->errorOutput().find("; nothing was changed"), std::string::npos)
            << runs[i]->errorOutput();
        expectNoLineEndsInSuccess(runs[i]->errorOutput());
      } else {
        runs[i]->sendInput("N");
        std::optional<test::ExitStatus> declined = runs[i]->waitForExit();
        ASSERT_TRUE(declined.has_value());
        EXPECT_EQ(declined->exitCode, 3) << declined->describe() << runs[i]->errorOutput();
      }
    }
    EXPECT_EQ(test::fileBytes(share.server() / "cat1.dat"), before);
    EXPECT_FALSE(fs::exists(share.server() / kLockFileName)) << "no lock file is left behind";
    EXPECT_FALSE(fs::exists(share.server() / kTempFileName));
  }
}

// A run declined at its prompt has written nothing to the door's files: not a byte, and not their
// metadata either, which the share's probes of what its login may do would change.
TEST_F(ShareTest, ADeclinedRunLeavesEveryCategoryFileAsItWas) {
  test::SshShare share;
  writeDatabase(share.server(), 3);
  auto stamps = [&] {
    std::vector<std::pair<std::int64_t, std::int64_t>> times;
    for (const char* name : {"cat1.dat", "cat2.dat"}) {
      struct stat st {};
      EXPECT_EQ(::stat((share.server() / name).c_str(), &st), 0);
      times.emplace_back(st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec,
                         st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec);
    }
    return times;
  };
  const auto before = stamps();
  const Bytes cat1 = test::fileBytes(share.server() / "cat1.dat");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  test::PtyRunner run(waitingAtThePrompt(share.node(1)));
  ASSERT_TRUE(run.waitForOutput(kPromptText)) << run.errorOutput();
  run.sendInput("N");
  std::optional<test::ExitStatus> status = run.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->exitCode, 3) << status->describe() << run.errorOutput();
  EXPECT_EQ(stamps(), before) << "change and modification times of cat1.dat and cat2.dat";
  EXPECT_EQ(test::fileBytes(share.server() / "cat1.dat"), cat1);
  EXPECT_FALSE(fs::exists(share.server() / kLockFileName));
}

// The share's login is an ordinary user, the files another user's: root's run through the share
// cannot give the new file their owner. It says so, with its reason, and changes nothing.
TEST_F(ShareTest, ALoginThatCannotKeepTheOwnerIsRefusedWithItsReason) {
  test::SshShare share("nobody");
  writeDatabase(share.server(), 3);
  for (const char* name : {"cat1.dat", "cat2.dat", "door.cfg"}) {
    const fs::path path = share.server() / name;
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  }
  const Bytes before = test::fileBytes(share.server() / "cat1.dat");

  test::PtyProgram program = conversionOn(share.node(1), 100);
  program.streams = test::Streams::pipedInput;
  test::PtyRunner run(program);
  run.sendInput("P");
  std::optional<test::ExitStatus> status = run.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->exitCode, 1) << status->describe() << run.output();
  expectNoLineEndsInSuccess(run.output());
  EXPECT_NE(run.output().find("fuse.sshfs"), std::string::npos) << run.output();
  EXPECT_NE(run.output().find("nothing was changed"), std::string::npos) << run.output();
  EXPECT_EQ(run.output().find(kPromptText), std::string::npos)
      << "refused before the question" << run.output();
  EXPECT_EQ(test::fileBytes(share.server() / "cat1.dat"), before);
  for (const auto& entry : fs::directory_iterator(share.server())) {
    EXPECT_NE(entry.path().filename(), kTempFileName);
    EXPECT_NE(entry.path().filename(), kLockFileName);
  }
}

}  // namespace
}  // namespace grt
