// The lock file a run keeps in its directory on POSIX systems, beside the directory's flock: what
// it takes over, what it leaves alone, and what the real program says when it cannot lock.

#include "platform/posix/posix_lock_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>

#include "cards/direction.h"
#include "platform/errors.h"
#include "platform/lock_file_text.h"
#include "platform/posix/posix_files.h"
#include "run/directory_lock.h"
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

constexpr uid_t kNobody = 65534;

// This run as the lock files it makes name it: its machine, boot and process id space, its
// process and that process's start, read from a lock it takes in a directory of its own.
LockFileOwner thisRun() {
  test::TempDir scratch;
  PosixFileSystem files;
  std::unique_ptr<DirectoryLock> lock = files.openDirectory(scratch.path().string())->lock();
  const std::vector<std::uint8_t> bytes = scratch.readBytes(kLockFileName);
  std::optional<LockFileOwner> owner = readLockFileText(std::string(bytes.begin(), bytes.end()));
  if (!owner || owner->boot.empty() || owner->processSpace.empty()) {
    throw std::runtime_error("this run's lock file names no boot or process id space");
  }
  owner->startedSeconds = now() - 600;
  return *owner;
}

// The id of a process of this machine that has ended.
pid_t endedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A process of this machine that runs until it is dropped; with `lockDirectory`, it holds that
// directory's flock, as any program of any user who can open the directory can; with
// `runsLockIn`, it holds that directory's lock as a run does, lock file and all.
class OtherProcess {
 public:
  explicit OtherProcess(const std::string& lockDirectory = "", const std::string& runsLockIn = "") {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!lockDirectory.empty()) {
        int fd = ::open(lockDirectory.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      }
      if (!runsLockIn.empty()) PosixFileSystem().openDirectory(runsLockIn)->lock().release();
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

// What `step` gives when run in a child process as nobody (group nogroup) under `mask`, or what
// it threw.
std::string asNobody(const std::function<std::string()>& step, mode_t mask = 022) {
  int pipe[2];
  if (::pipe(pipe) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string said;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      said = "cannot become nobody";
    } else {
      ::umask(mask);
      try {
        said = step();
      } catch (const std::exception& error) {
        said = std::string("threw: ") + error.what();
      }
    }
    (void)!::write(pipe[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return said;
}

// What nobody is told on trying to lock `directory`, or "locked".
std::string nobodyLocks(const std::filesystem::path& directory) {
  return asNobody([&] {
    PosixFileSystem files;
    try {
      files.openDirectory(directory.string())->lock();
      return std::string("locked");
    } catch (const DirectoryHeld& held) {
      return heldMessage(held.holder(), directory.string(), Direction::kUpgrade);
    }
  });
}

// A run of this machine, boot and process id space that is running: another process, holding
// a lock of its own elsewhere, as its lock file names it.
class RunningRun {
 public:
  RunningRun() : process_("", scratch_.path().string()) {
    const std::vector<std::uint8_t> bytes = scratch_.readBytes(kLockFileName);
    owner_ = readLockFileText(std::string(bytes.begin(), bytes.end())).value();
  }
  const LockFileOwner& owner() const { return owner_; }

 private:
  test::TempDir scratch_;
  OtherProcess process_;
  LockFileOwner owner_;
};

class PosixLockFileTest : public ::testing::Test {
 protected:
  std::string textOf(const std::string& entry) const {
    const std::vector<std::uint8_t> bytes = dir.readBytes(entry);
    return std::string(bytes.begin(), bytes.end());
  }
  std::string lockText() const { return textOf(kLockFileName); }

  // The real upgrade in the directory; what it wrote to standard error, and its exit code.
  std::pair<int, std::string> runProgram(const std::string& configuration = "door.cfg") {
    return runProgramIn(dir, configuration);
  }
  static std::pair<int, std::string> runProgramIn(const test::TempDir& where,
                                                  const std::string& configuration = "door.cfg") {
    test::PtyProgram program;
    program.path = test::conversionProgram(Direction::kUpgrade);
    program.arguments = {configuration};
    program.workingDirectory = where.path().string();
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

// Only a lock file that proves its run ended is taken over: one of this machine, boot and process
// id space whose process is gone or is another program now (started at another time), and one
// of an earlier boot of this machine on a disk no other machine reaches (the tests' own). The new
// lock is this run's and is gone at the end, with nothing moved aside left behind.
TEST_F(PosixLockFileTest, ALockFileOfARunThatProvablyEndedIsTakenOverAndGoneAtTheEnd) {
  const LockFileOwner self = thisRun();
  LockFileOwner ended = self;
  ended.process = endedProcess();
  LockFileOwner reused = self;  // this very process's number, but another start
  reused.processStart += 1;
  LockFileOwner init = reused;  // process 1, which started long before this one
  init.process = 1;
  LockFileOwner earlierBoot = self;
  earlierBoot.boot = "0a1b2c3d-0000-4000-8000-000000000000";
  struct Case {
    const char* what;
    LockFileOwner owner;
  };
  std::vector<Case> cases{{"its process gone", ended},
                          {"its process number this process's, started at another time", reused},
                          {"its process number the first process's", init},
                          {"this very process's, a lock it no longer holds", self}};
  // Only a machine id tells this machine's earlier boot from another machine's.
  if (!self.machine.empty()) cases.push_back({"of an earlier boot, on a local disk", earlierBoot});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeText(kLockFileName, lockFileText(c.owner));
    std::unique_ptr<DirectoryLock> lock = files.openDirectory(dir.path().string())->lock();
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->holdsLockFile());
    const std::optional<LockFileOwner> owner = readLockFileText(lockText());
    ASSERT_TRUE(owner.has_value()) << lockText();
    EXPECT_EQ(owner->process, ::getpid());
    EXPECT_EQ(owner->machine, self.machine);
    lock.reset();
    EXPECT_TRUE(dir.entries().empty()) << "no lock file, and nothing moved aside, is left";
  }
}

// What no run may take: a lock of a running run here, of another machine (whose processes this
// one cannot see) whatever its name, of another process id space, of an earlier version that
// names no machine id, and a file that names no run. Each is refused and left byte for byte.
TEST_F(PosixLockFileTest, ALockFileItCannotTakeIsRefusedAndLeftAsItIs) {
  if (test::programsEmulated()) {
    GTEST_SKIP() << "cannot run under qemu: qemu-user answers a program's reads of /proc/self/stat "
                    "itself, so the start a process finds there for itself is not the kernel's";
  }
  const LockFileOwner self = thisRun();
  const RunningRun running;
  LockFileOwner otherMachine = self;
  otherMachine.machine = "0123456789abcdef0123456789abcdef";
  otherMachine.boot = "0a1b2c3d-0000-4000-8000-000000000000";
  LockFileOwner otherSpace = self;
  otherSpace.processSpace = "4026532999";
  otherSpace.process = endedProcess();
  const std::string earlierVersion =
      "grtbook lock file: a run converts the card files here\nhost " + thisHost() + "\nprocess " +
      std::to_string(endedProcess()) + "\nstarted 1\n";
  using Standing = LockHolder::Standing;
  const struct {
    const char* what;
    std::string text;
    LockHolder::Kind kind;
    Standing standing;
  } cases[] = {
      {"a running run's", lockFileText(running.owner()), LockHolder::Kind::kRun,
       Standing::kRunning},
      {"another machine's of this name", lockFileText(otherMachine), LockHolder::Kind::kRun,
       self.machine.empty() ? Standing::kUnknownMachine : Standing::kOtherMachineOfThisName},
      {"another process id space's", lockFileText(otherSpace), LockHolder::Kind::kRun,
       Standing::kOtherProcessSpace},
      {"an earlier version's", earlierVersion, LockHolder::Kind::kRun, Standing::kUnknownMachine},
      {"a file of another program", "PCBoard\r\n", LockHolder::Kind::kUnknownFile,
       Standing::kUnknownMachine},
      {"an empty file", "", LockHolder::Kind::kUnknownFile, Standing::kUnknownMachine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeText(kLockFileName, c.text);
    try {
      files.openDirectory(dir.path().string())->lock();
      ADD_FAILURE() << "locked";
    } catch (const DirectoryHeld& held) {
      EXPECT_EQ(held.holder().kind, c.kind);
      EXPECT_EQ(held.holder().standing, c.standing);
    }
    EXPECT_EQ(lockText(), c.text);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kLockFileName});
  }
}

// Over a share the loser of two exclusive creates may hear EPERM as well as EEXIST: whatever the
// create says, a lock file there then is another run's, and the run is refused. Only where no
// file is there at all is this a directory where this user can make none, locked without one.
TEST_F(PosixLockFileTest, AFailedCreateWithALockFileThereAfterAllIsRefused) {
  const int directory = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  LockFileOwner theirs = thisRun();
  theirs.machine = "0123456789abcdef0123456789abcdef";
  theirs.boot = "0a1b2c3d-0000-4000-8000-000000000000";
  theirs.host = "node-2";
  for (const int error : {EPERM, EACCES, EROFS, EIO}) {
    SCOPED_TRACE(error);
    LockFileSteps steps;
    steps.create = [&] {
      dir.writeText(kLockFileName, lockFileText(theirs));  // the other node's run won
      errno = error;
      return -1;
    };
    try {
      PosixLockFile::take(directory, dir.path().string(), steps);
      ADD_FAILURE() << "locked";
    } catch (const DirectoryHeld& held) {
      EXPECT_EQ(held.holder().kind, LockHolder::Kind::kRun);
      EXPECT_EQ(held.holder().host, "node-2");
    }
    EXPECT_EQ(lockText(), lockFileText(theirs));
    std::filesystem::remove(dir.path() / kLockFileName);
  }
  for (const int error : {EPERM, EACCES, EROFS, EIO}) {
    SCOPED_TRACE(error);
    LockFileSteps steps;
    steps.create = [&] {
      errno = error;
      return -1;
    };
    if (error == EIO) {
      EXPECT_THROW(PosixLockFile::take(directory, dir.path().string(), steps), OsError);
    } else {
      EXPECT_EQ(PosixLockFile::take(directory, dir.path().string(), steps), nullptr);
    }
  }
  EXPECT_TRUE(dir.entries().empty());
  ::close(directory);
}

// Two runs may judge the same ended run's lock file at once: the one that moves it aside second
// moves the first one's new lock file. It must find it is not the file it judged, put it back,
// and be refused by it.
TEST_F(PosixLockFileTest, ANewerLockFileMovedAsideByMistakeIsPutBackAndRefuses) {
  if (test::programsEmulated()) {
    GTEST_SKIP() << "cannot run under qemu: qemu-user answers a program's reads of /proc/self/stat "
                    "itself, so the start a process finds there for itself is not the kernel's";
  }
  const int directory = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  LockFileOwner ended = thisRun();
  ended.process = endedProcess();
  const RunningRun running;
  const LockFileOwner& newer = running.owner();
  dir.writeText(kLockFileName, lockFileText(ended));
  LockFileSteps steps;
  steps.beforeMovingAside = [&] {
    std::filesystem::remove(dir.path() / kLockFileName);
    dir.writeText(kLockFileName, lockFileText(newer));
  };
  try {
    PosixLockFile::take(directory, dir.path().string(), steps);
    ADD_FAILURE() << "took the newer run's lock";
  } catch (const DirectoryHeld& held) {
    EXPECT_EQ(held.holder().kind, LockHolder::Kind::kRun);
    EXPECT_FALSE(held.holder().ended());
  }
  EXPECT_EQ(lockText(), lockFileText(newer));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{kLockFileName});
  ::close(directory);
}

// A user whose umask takes the owner's read permission away still reads back the lock file it
// made, finds it its own and removes it at the end.
TEST_F(PosixLockFileTest, ALockFileMadeUnderAnyUmaskIsRemovedAtTheEnd) {
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  const std::filesystem::path door = dir.path() / "door";
  std::filesystem::create_directory(door);
  ASSERT_EQ(::chown(door.c_str(), kNobody, kNobody), 0);
  const std::string said = asNobody(
      [&] {
        PosixFileSystem files;
        std::unique_ptr<DirectoryLock> lock = files.openDirectory(door.string())->lock();
        return std::string(lock->holdsLockFile() ? "holds its lock file" : "holds none");
      },
      0477);
  EXPECT_EQ(said, "holds its lock file");
  EXPECT_TRUE(std::filesystem::is_empty(door)) << "the lock file is left behind";
}

// The words a user is given for a lock file it may not read or may not remove.
TEST_F(PosixLockFileTest, ALockFileThisUserMayNotReadOrRemoveIsRefusedSayingSo) {
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  const std::filesystem::path shared = dir.path() / "shared";
  std::filesystem::create_directory(shared);
  std::filesystem::permissions(shared, std::filesystem::perms(01777));  // /tmp's rule
  const std::string lockFile = (shared / kLockFileName).string();
  LockFileOwner ended = thisRun();
  ended.process = endedProcess();
  const std::string entry = std::string("shared/") + kLockFileName;
  dir.writeText(entry, lockFileText(ended));
  EXPECT_EQ(nobodyLocks(shared),
            "'" + lockFile + "' says that process " + std::to_string(ended.process) + " on " +
                thisHost() + " started converting the card files in '" + shared.string() +
                "' 10 minutes ago; nothing was changed. That run has ended, but this user may "
                "not remove the file (Operation not permitted): it is root's, in a directory "
                "where only a file's owner, the directory's owner or root may remove it; once "
                "one of them has, run grtbook-upgrade again");
  EXPECT_EQ(textOf(entry), lockFileText(ended));

  std::filesystem::permissions(shared / kLockFileName, std::filesystem::perms(0600));
  EXPECT_EQ(nobodyLocks(shared),
            "'" + lockFile +
                "' is there and cannot be read (Permission denied), so whose lock it is cannot "
                "be told; nothing was changed. Run grtbook-upgrade as a user who can read it, or "
                "once no grtbook-upgrade or grtbook-downgrade is running on any node, remove '" +
                lockFile + "' by hand and run grtbook-upgrade again");
  EXPECT_EQ(textOf(entry), lockFileText(ended));
}

TEST_F(PosixLockFileTest, ALockFileThatIsNoLongerThisRunsStaysAtTheEnd) {
  std::unique_ptr<DirectoryLock> lock = files.openDirectory(dir.path().string())->lock();
  ASSERT_TRUE(lock);
  const std::string theirs = lockFileText({"node-2", "m2", "b2", "p2", 7, 1, now()});
  dir.writeText(kLockFileName, theirs);
  lock.reset();
  EXPECT_EQ(lockText(), theirs);
}

// Made durable once the operator said yes, the lock file must still be the one this run wrote:
// one replaced or removed since keeps no other run out, and the run stops before any change.
TEST_F(PosixLockFileTest, ALockFileNoLongerThisRunsIsNotMadeDurableButRefused) {
  std::unique_ptr<DirectoryLock> lock = files.openDirectory(dir.path().string())->lock();
  ASSERT_TRUE(lock && lock->holdsLockFile());
  const std::string ours = lockText();
  EXPECT_NO_THROW(lock->makeDurable());
  EXPECT_EQ(lockText(), ours);

  const std::string theirs = lockFileText({"node-2", "m2", "b2", "p2", 7, 1, now()});
  dir.writeText(kLockFileName, theirs);
  try {
    lock->makeDurable();
    ADD_FAILURE() << "another run's lock file was taken for this run's";
  } catch (const DataError& error) {
    EXPECT_NE(std::string(error.what()).find("no longer holds what this run wrote in it"),
              std::string::npos)
        << error.what();
  }
  std::filesystem::remove(dir.path() / kLockFileName);
  EXPECT_THROW(lock->makeDurable(), OsError) << "the lock file removed";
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
  LockFileOwner otherMachine = thisRun();
  otherMachine.host = "node-2";
  otherMachine.machine = "0123456789abcdef0123456789abcdef";
  otherMachine.boot = "0a1b2c3d-0000-4000-8000-000000000000";
  otherMachine.process = 4711;
  otherMachine.startedSeconds = now() - 180;
  dir.writeText(kLockFileName, lockFileText(otherMachine));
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

// A run in a process id space of its own on this machine and boot (a container, or a run under
// unshare, as on a node of a board): its process number means nothing in this one, where that
// number may well be a running program's, and its lock is never taken over. The run is the real
// program, waiting at its question with its lock held. Its lock file is judged in a second
// directory too, where no flock of this machine answers first, as between two mounts of a share.
TEST_F(PosixLockFileTest, ALockOfARunInAnotherProcessIdSpaceIsNeverTakenOver) {
  if (test::programsEmulated()) {
    GTEST_SKIP() << "cannot run under qemu: unshare is this machine's program, which the "
                    "target's emulator cannot start";
  }
  test::writeOldDatabase(dir);
  test::PtyProgram program;
  program.path = "/usr/bin/unshare";
  program.arguments = {"--pid", "--fork", "--mount-proc",
                       test::conversionProgram(Direction::kUpgrade), "door.cfg"};
  program.workingDirectory = dir.path().string();
  test::PtyRunner run(program);
  std::optional<LockFileOwner> theirs;
  for (int wait = 0; wait < 400 && !theirs; ++wait) {
    if (dir.exists(kLockFileName)) theirs = readLockFileText(lockText());
    if (!theirs) ::usleep(50'000);
  }
  ASSERT_TRUE(theirs.has_value()) << run.output();
  EXPECT_NE(theirs->processSpace, thisRun().processSpace);
  EXPECT_EQ(theirs->machine, thisRun().machine);

  test::TempDir elsewhere;
  test::writeOldDatabase(elsewhere);
  const std::string text = lockText();
  elsewhere.writeText(kLockFileName, text);
  const test::DirectoryState before = test::readDirectoryState(elsewhere.path());
  for (const std::filesystem::path& where : {dir.path(), elsewhere.path()}) {
    try {
      files.openDirectory(where.string())->lock();
      ADD_FAILURE() << "locked " << where;
    } catch (const DirectoryHeld& held) {
      if (where == elsewhere.path()) {
        EXPECT_EQ(held.holder().standing, LockHolder::Standing::kOtherProcessSpace);
      }
    }
  }
  auto [code, said] = runProgramIn(elsewhere);
  EXPECT_EQ(code, 1);
  said = std::regex_replace(said, std::regex("\\d+ seconds? ago"), "N seconds ago");
  EXPECT_EQ(said, "grtbook-upgrade: 'grtbook.lck' says that process " +
                      std::to_string(theirs->process) + " on " + thisHost() +
                      " started converting the card files in this directory N seconds ago; "
                      "nothing was changed. That process is of this machine in another process id "
                      "space (a container, or a run started under unshare), whose processes this "
                      "run cannot see: once no grtbook-upgrade or grtbook-downgrade is running on "
                      "any node, remove 'grtbook.lck' by hand and run grtbook-upgrade again\n");
  EXPECT_EQ(test::differences(before, test::readDirectoryState(elsewhere.path())), "");

  run.type("x");  // any key but P: the run ends, its lock file gone with it
  EXPECT_TRUE(run.waitForExit().has_value());
  EXPECT_FALSE(dir.exists(kLockFileName));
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
