// The lock file a run keeps in its directory on POSIX systems, beside the directory's flock: what
// it takes over, what it leaves alone, and what the real program says when it cannot lock.

#include "platform/posix/posix_lock_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include "cards/direction.h"
#include "platform/lock_file_text.h"
#include "platform/posix/posix_files.h"
#include "support/built_programs.h"
#include "support/door_config_text.h"
#include "support/pty_runner.h"
#include "support/shared_run.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

std::string thisHost() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The id of a process of this machine that has ended.
pid_t endedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A process of this machine that runs until it is dropped; with `lockDirectory`, it holds that
// directory's flock, as any program of any user who can open the directory can.
class OtherProcess {
 public:
  explicit OtherProcess(const std::string& lockDirectory = "") {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!lockDirectory.empty()) {
        int fd = ::open(lockDirectory.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      }
      (void)!::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
  }
  ~OtherProcess() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

class PosixLockFileTest : public ::testing::Test {
 protected:
  std::string lockText() const {
    const std::vector<std::uint8_t> bytes = dir.readBytes(kLockFileName);
    return std::string(bytes.begin(), bytes.end());
  }

  // The real upgrade in the directory; what it wrote to standard error, and its exit code.
  std::pair<int, std::string> runProgram(const std::string& configuration = "door.cfg") {
    test::PtyProgram program;
    program.path = test::conversionProgram(Direction::kUpgrade);
    program.arguments = {configuration};
    program.workingDirectory = dir.path().string();
    program.streams = test::Streams::pipes;
    test::PtyRunner run(program);
    run.closeInput();
    std::optional<test::ExitStatus> status = run.waitForExit();
    if (!status) return {-1, "did not end"};
    return {status->exitCode, run.errorOutput()};
  }

  test::TempDir dir;
  PosixFileSystem files;
};

TEST_F(PosixLockFileTest, ALockFileOfAnEndedRunOfThisMachineIsTakenOverAndGoneAtTheEnd) {
  dir.writeText(kLockFileName, lockFileText({thisHost(), endedProcess(), now() - 600}));
  std::unique_ptr<DirectoryLock> lock = files.openDirectory(dir.path().string())->lock();
  ASSERT_TRUE(lock);
  const std::optional<LockFileOwner> owner = readLockFileText(lockText());
  ASSERT_TRUE(owner.has_value()) << lockText();
  EXPECT_EQ(owner->process, ::getpid());
  EXPECT_EQ(owner->host, thisHost());
  lock.reset();
  EXPECT_TRUE(dir.entries().empty()) << "no lock file, and nothing moved aside, is left";
}

// What no run may take: a lock of another machine (whose process this one cannot look for), of a
// running process here, and a file that names no run. Each is refused and left byte for byte.
TEST_F(PosixLockFileTest, ALockFileItCannotTakeIsRefusedAndLeftAsItIs) {
  OtherProcess running;
  const struct {
    const char* what;
    std::string text;
    LockHolder::Kind kind;
  } cases[] = {
      {"another machine's", lockFileText({"node-2", ::getpid(), now() - 300}),
       LockHolder::Kind::kRun},
      {"a running process's", lockFileText({thisHost(), running.pid(), now() - 5}),
       LockHolder::Kind::kRun},
      {"a file of another program", "PCBoard\r\n", LockHolder::Kind::kUnknownFile},
      {"an empty file", "", LockHolder::Kind::kUnknownFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeText(kLockFileName, c.text);
    try {
      files.openDirectory(dir.path().string())->lock();
      ADD_FAILURE() << "locked";
    } catch (const DirectoryHeld& held) {
      EXPECT_EQ(held.holder().kind, c.kind);
    }
    EXPECT_EQ(lockText(), c.text);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kLockFileName});
  }
}

TEST_F(PosixLockFileTest, ALockFileThatIsNoLongerThisRunsStaysAtTheEnd) {
  std::unique_ptr<DirectoryLock> lock = files.openDirectory(dir.path().string())->lock();
  ASSERT_TRUE(lock);
  const std::string theirs = lockFileText({"node-2", 7, now()});
  dir.writeText(kLockFileName, theirs);
  lock.reset();
  EXPECT_EQ(lockText(), theirs);
}

// Through the real program: every refusal says truly who holds the lock and that nothing was
// changed; only a lock file of a running process here is called a run.
TEST_F(PosixLockFileTest, TheProgramSaysTrulyWhoHoldsTheLock) {
  test::writeOldDatabase(dir);
  const test::DirectoryState before = test::readDirectoryState(dir.path());
  {
    OtherProcess holder(dir.path().string());
    auto [code, said] = runProgram();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(said,
              "grtbook-upgrade: another process of this machine holds the lock of this directory "
              "(a run of grtbook-upgrade or grtbook-downgrade, or a program of any user who can "
              "open the directory); nothing was changed\n");
  }
  dir.writeText(kLockFileName, lockFileText({"node-2", 4711, now() - 180}));
  auto [code, said] = runProgram();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(said,
            "grtbook-upgrade: 'grtbook.lck' says that process 4711 on node-2 started converting "
            "the card files in this directory 3 minutes ago; nothing was changed. A lock of "
            "another machine is never taken for ended: once no grtbook-upgrade or "
            "grtbook-downgrade is running on any node, remove 'grtbook.lck' by hand and run "
            "grtbook-upgrade again\n");
  test::DirectoryState after = test::readDirectoryState(dir.path());
  after.erase(kLockFileName);
  EXPECT_EQ(test::differences(before, after), "");
}

TEST_F(PosixLockFileTest, AConfigurationFileNamedAsTheLockFileIsRefusedAndKept) {
  test::writeOldDatabase(dir);
  const std::vector<std::uint8_t> configuration = dir.readBytes("door.cfg");
  dir.writeBytes(kLockFileName, configuration);
  auto [code, said] = runProgram(kLockFileName);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(said,
            "grtbook-upgrade: 'grtbook.lck' is the configuration file and also named "
            "'grtbook.lck', the lock file a run keeps in its directory; rename it and run "
            "grtbook-upgrade again\n");
  EXPECT_EQ(dir.readBytes(kLockFileName), configuration);
}

}  // namespace
}  // namespace grt
