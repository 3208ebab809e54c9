// What the Windows file system does that POSIX does not: share modes, MoveFileExW's replacement,
// Windows' own error texts, UTF-16 names, the lock file, identities and Windows' paths.

#include "platform/windows/windows_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "platform/errors.h"
#include "platform/lock_file_text.h"
#include "platform/paths.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using Bytes = std::vector<std::uint8_t>;

class WindowsFilesTest : public ::testing::Test {
 protected:
  std::shared_ptr<Directory> folder() { return files.openDirectory(dir.path().string()); }

  // Opens a file as another program (the door) would, for writing.
  HANDLE openForWriting(const std::string& name, DWORD share) {
    return CreateFileW((dir.path() / name).wstring().c_str(), GENERIC_WRITE, share, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  test::TempDir dir;
  WindowsFileSystem files;
};

TEST_F(WindowsFilesTest, RenameReplacesAnExistingFileWhole) {
  dir.writeBytes("cat1.dat", Bytes(594, 'o'));
  dir.writeBytes("grtbook.tmp", Bytes(602, 'n'));
  folder()->rename("grtbook.tmp", "cat1.dat");
  EXPECT_EQ(dir.readBytes("cat1.dat"), Bytes(602, 'n'));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"cat1.dat"});
}

TEST_F(WindowsFilesTest, AnOpenCategoryFileKeepsAWriterOutAndRefusesOneAlreadyIn) {
  dir.writeBytes("cat1.dat", Bytes(594, 'o'));
  {
    auto category = files.openRecordFile(dir.file("cat1.dat"), 594);
    HANDLE door = openForWriting("cat1.dat", FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(door, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (door != INVALID_HANDLE_VALUE) CloseHandle(door);
  }
  HANDLE door = openForWriting("cat1.dat", FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(door, INVALID_HANDLE_VALUE);
  EXPECT_THROW(files.openRecordFile(dir.file("cat1.dat"), 594), OsError);
  CloseHandle(door);
}

TEST_F(WindowsFilesTest, ARenameOverAFileTheDoorHoldsFailsAndLeavesBoth) {
  dir.writeBytes("cat1.dat", Bytes(594, 'o'));
  dir.writeBytes("grtbook.tmp", Bytes(602, 'n'));
  HANDLE door = openForWriting("cat1.dat", FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(door, INVALID_HANDLE_VALUE);
  EXPECT_THROW(folder()->rename("grtbook.tmp", "cat1.dat"), OsError);
  CloseHandle(door);
  EXPECT_EQ(dir.readBytes("cat1.dat"), Bytes(594, 'o'));
  EXPECT_EQ(dir.readBytes("grtbook.tmp"), Bytes(602, 'n'));
}

// Any other handle that reads or writes the category file, whatever it shares, keeps the
// replacement out: a door node that reads it sharing reads and writes, a writer, and a reader that
// shares deletion too (the rename may open the file then, but the file system will not replace a
// file that is open). The scan refuses each with the words for one held open; a file nobody
// holds, or one only looked at (its attributes, as Explorer does), passes.
TEST_F(WindowsFilesTest, AFileHeldOpenInAnyWayCannotBeReplaced) {
  dir.writeBytes("cat1.dat", Bytes(594, 'o'));
  struct Case {
    DWORD access;
    DWORD share;
    bool refused;
  };
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  for (const Case& c :
       {Case{GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        Case{GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        Case{GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, true},
        Case{GENERIC_READ, kShareAll, true}, Case{GENERIC_WRITE, kShareAll, true},
        Case{FILE_READ_ATTRIBUTES, kShareAll, false}}) {
    HANDLE door = CreateFileW((dir.path() / "cat1.dat").wstring().c_str(), c.access, c.share,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(door, INVALID_HANDLE_VALUE);
    try {
      const std::optional<std::string> problem = files.replacementProblem(dir.file("cat1.dat"));
      EXPECT_FALSE(c.refused) << "not refused; access " << c.access << ", share " << c.share;
      EXPECT_EQ(problem, std::nullopt);
    } catch (const OsError& error) {
      EXPECT_TRUE(c.refused) << error.what();
      EXPECT_EQ(std::string(error.what()),
                "cannot open '" + dir.file("cat1.dat") +
                    "': another program has it open; stop the door on every node and run the "
                    "program again");
    }
    CloseHandle(door);
  }
  EXPECT_EQ(files.replacementProblem(dir.file("cat1.dat")), std::nullopt);
}

// A scanner's thread: lets go of the file after a second.
DWORD WINAPI closeAfterASecond(void* handle) {
  Sleep(1000);
  CloseHandle(static_cast<HANDLE>(handle));
  return 0;
}

// A virus scanner or an indexer holds a file for a moment: the rename that replaces it waits for
// it, up to about four seconds. Held longer, the rename fails, both files as they were, with words
// that name the likely holders.
TEST_F(WindowsFilesTest, ARenameWaitsForAMomentaryHolderAndNamesOneThatStays) {
  for (const DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_DELETE}}) {
    dir.writeBytes("cat1.dat", Bytes(594, 'o'));
    dir.writeBytes("grtbook.tmp", Bytes(602, 'n'));
    HANDLE scanner = CreateFileW((dir.path() / "cat1.dat").wstring().c_str(), GENERIC_READ, share,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    // Let go while the rename is still trying.
    HANDLE release = CreateThread(nullptr, 0, closeAfterASecond, scanner, 0, nullptr);
    ASSERT_NE(release, nullptr);
    EXPECT_NO_THROW(folder()->rename("grtbook.tmp", "cat1.dat")) << "share " << share;
    WaitForSingleObject(release, INFINITE);
    CloseHandle(release);
    EXPECT_EQ(dir.readBytes("cat1.dat"), Bytes(602, 'n'));
  }

  dir.writeBytes("grtbook.tmp", Bytes(602, 'n'));
  HANDLE stays = CreateFileW((dir.path() / "cat1.dat").wstring().c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(stays, INVALID_HANDLE_VALUE);
  try {
    folder()->rename("grtbook.tmp", "cat1.dat");
    ADD_FAILURE() << "the rename replaced a file held open";
  } catch (const OsError& error) {
    const std::string message = error.what();
    EXPECT_TRUE(message.starts_with("cannot rename '" + dir.file("grtbook.tmp") + "' to '" +
                                    dir.file("cat1.dat") + "': "))
        << message;
    EXPECT_TRUE(
        message.ends_with(", still after 4 seconds: another program has one of the two "
                          "files open, a virus scanner or an indexer perhaps, or the door"))
        << message;
  }
  CloseHandle(stays);
  EXPECT_EQ(dir.readBytes("cat1.dat"), Bytes(602, 'n'));
  EXPECT_EQ(dir.readBytes("grtbook.tmp"), Bytes(602, 'n'));
}

// The lock file is a plain file, so that cmd's del, which leaves hidden files alone, removes a
// stale one as the advice says.
TEST_F(WindowsFilesTest, TheLockFileIsNotHidden) {
  std::unique_ptr<DirectoryLock> lock = folder()->lock();
  const DWORD attributes = GetFileAttributesW((dir.path() / kLockFileName).wstring().c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
}

TEST_F(WindowsFilesTest, ErrorsCarryWindowsOwnReasonAfterTheFileName) {
  const std::string missing = dir.file("cat3.dat");
  try {
    files.openRecordFile(missing, 594);
    ADD_FAILURE() << "no error";
  } catch (const OsError& error) {
    EXPECT_EQ(error.errorNumber(), ERROR_FILE_NOT_FOUND);
    // Windows' text, without the full stop: "The system cannot find the file specified".
    const std::string reason = systemMessage(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason.back(), '.');
    EXPECT_EQ(std::string(error.what()), "cannot open '" + missing + "': " + reason);
  }
  std::filesystem::create_directory(dir.path() / "door.cfg");
  try {
    files.openTextFile(dir.file("door.cfg"));
    ADD_FAILURE() << "no error";
  } catch (const OsError& error) {
    // Windows' own words, which say only "Access is denied", and why.
    EXPECT_EQ(std::string(error.what()), "cannot open '" + dir.file("door.cfg") +
                                             "': " + systemMessage(ERROR_ACCESS_DENIED) +
                                             ": it is a folder, not a file");
  }
}

TEST_F(WindowsFilesTest, CreatingNeverReusesAnExistingName) {
  dir.writeBytes("grtbook.tmp", Bytes(20 * 602, 0xEE));
  EXPECT_THROW(folder()->createRecordFile("grtbook.tmp", 602, 0644, FileOwner{}), OsError);
  EXPECT_EQ(dir.readBytes("grtbook.tmp"), Bytes(20 * 602, 0xEE));
}

TEST_F(WindowsFilesTest, NamesAreUtf8AndReachWindowsAsTheSameCharacters) {
  const std::filesystem::path wide = dir.path() / L"Caf\u00E9 \u20AC \U0001F382.dat";
  const std::u8string utf8 = wide.u8string();
  const std::string name(utf8.begin(), utf8.end());
  const std::u8string utf8Entry = wide.filename().u8string();
  const std::string entry(utf8Entry.begin(), utf8Entry.end());
  auto created = folder()->createRecordFile(entry, 4, 0644, FileOwner{});
  created->write(1, Bytes{'c', 'a', 'r', 'd'});
  created->sync();
  created->close();
  EXPECT_TRUE(std::filesystem::exists(wide));
  EXPECT_TRUE(files.exists(name));
  Bytes back(4);
  files.openRecordFile(name, 4)->read(1, back);
  EXPECT_EQ(back, (Bytes{'c', 'a', 'r', 'd'}));
  folder()->remove(entry);
  EXPECT_FALSE(files.exists(name));
  EXPECT_THROW(files.openRecordFile("bad \xC3(.dat", 4), OsError);  // not UTF-8
}

TEST_F(WindowsFilesTest, RecordsLieAtTheirOffsetsAndAShortRecordIsAnError) {
  auto file = folder()->createRecordFile("cat1.dat", 3, 0644, FileOwner{});
  file->write(2, Bytes{'d', 'e', 'f'});
  file->write(1, Bytes{'a', 'b', 'c'});
  EXPECT_EQ(file->info().size, 6);
  Bytes record(3);
  file->read(2, record);
  EXPECT_EQ(record, (Bytes{'d', 'e', 'f'}));
  EXPECT_THROW(file->read(3, record), DataError);
  file->close();
  EXPECT_EQ(dir.readBytes("cat1.dat"), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST_F(WindowsFilesTest, TextLinesEndAtCrLfOrLf) {
  dir.writeText("door.cfg", "one\r\ntwo\nthree");
  auto text = files.openTextFile(dir.file("door.cfg"));
  EXPECT_EQ(text->readLine(100).text, "one");
  EXPECT_EQ(text->readLine(100).text, "two");
  EXPECT_EQ(text->readLine(100).text, "three");
  EXPECT_TRUE(text->atEnd());
  EXPECT_THROW(text->readLine(100), DataError);
}

TEST_F(WindowsFilesTest, ASecondLockOnADirectoryIsRefusedWhileTheFirstIsHeld) {
  const std::string directory = dir.path().string();
  std::unique_ptr<DirectoryLock> first = files.openDirectory(directory)->lock();
  ASSERT_TRUE(first);
  EXPECT_THROW(files.openDirectory(directory)->lock(), DirectoryHeld) << "by the full name";
  {
    test::WorkingDirectory cwd(dir.path());
    EXPECT_THROW(files.openDirectory(".")->lock(), DirectoryHeld)
        << "by another name of the same directory";
  }
  test::TempDir other;
  EXPECT_TRUE(files.openDirectory(other.path().string())->lock()) << "another directory is free";
  // The door's files in the directory can still be created, listed, examined and replaced.
  dir.writeBytes("cat1.dat", Bytes(594, 'o'));
  dir.writeBytes("grtbook.tmp", Bytes(602, 'n'));
  EXPECT_NO_THROW(files.listDirectory(directory));
  folder()->rename("grtbook.tmp", "cat1.dat");
  EXPECT_EQ(dir.readBytes("cat1.dat"), Bytes(602, 'n'));

  first.reset();
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"cat1.dat"}) << "the lock file is gone";
  std::unique_ptr<DirectoryLock> again = files.openDirectory(directory)->lock();
  EXPECT_TRUE(again) << "free again once the first is dropped";
}

// The text of a file another process holds open for writing, read as a run reads one.
std::string heldText(const std::string& path) {
  HANDLE file = CreateFileW(wideName("read", path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string text(4096, '\0');
  DWORD got = 0;
  if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) got = 0;
  CloseHandle(file);
  text.resize(got);
  return text;
}

// A grtbook.lck the run did not create is never deleted: a file of another program (or a
// configuration file of that name) is refused and kept; one left by an ended run of this machine
// is taken over, and kept at the end too.
TEST_F(WindowsFilesTest, ALockFileTheRunDidNotCreateIsNeverDeleted) {
  const std::string directory = dir.path().string();
  dir.writeText(kLockFileName, "PCBoard\r\n");
  EXPECT_THROW(files.openDirectory(directory)->lock(), DirectoryHeld);
  const std::vector<std::uint8_t> kept = dir.readBytes(kLockFileName);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "PCBoard\r\n");

  // This run's own lock file names this machine, boot and process, started when it was.
  test::TempDir scratch;
  std::optional<LockFileOwner> self;
  {
    std::unique_ptr<DirectoryLock> own = files.openDirectory(scratch.path().string())->lock();
    EXPECT_TRUE(own->holdsLockFile());
    self = readLockFileText(heldText(scratch.file(kLockFileName)));
  }
  ASSERT_TRUE(self.has_value());
  EXPECT_FALSE(self->machine.empty());
  // Its own number with another start is a process that ended and whose number came round.
  LockFileOwner ended = *self;
  ended.processStart += 1;
  dir.writeText(kLockFileName, lockFileText(ended));
  std::unique_ptr<DirectoryLock> lock = files.openDirectory(directory)->lock();
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->holdsLockFile());
  lock.reset();
  EXPECT_TRUE(dir.exists(kLockFileName)) << "taken over, not created: kept";

  // One of another machine that nobody holds open is still refused and kept.
  LockFileOwner otherMachine = *self;
  otherMachine.machine = "{00000000-0000-0000-0000-000000000000}";
  dir.writeText(kLockFileName, lockFileText(otherMachine));
  EXPECT_THROW(files.openDirectory(directory)->lock(), DirectoryHeld);
  const std::vector<std::uint8_t> left = dir.readBytes(kLockFileName);
  EXPECT_EQ(std::string(left.begin(), left.end()), lockFileText(otherMachine));
}

TEST_F(WindowsFilesTest, ExamineTellsFilesApartByIdentityAndSeesEachWrite) {
  dir.writeBytes("cat1.dat", Bytes(594, 'o'));
  dir.writeBytes("cat2.dat", Bytes(594, 'o'));
  std::filesystem::create_directory(dir.path() / "shared");
  const FileInfo one = files.examine(dir.file("cat1.dat"));
  EXPECT_EQ(one.kind, FileInfo::Kind::kRegular);
  EXPECT_EQ(one.size, 594);
  EXPECT_EQ(files.examine(dir.file("shared")).kind, FileInfo::Kind::kDirectory);
  EXPECT_NE(files.examine(dir.file("cat2.dat")).identity, one.identity);
  EXPECT_EQ(files.openRecordFile(dir.file("cat1.dat"), 594)->info().identity, one.identity);
  {
    test::WorkingDirectory cwd(dir.path());
    EXPECT_EQ(files.examine(".").identity, files.examine(dir.path().string()).identity);
  }
  // The same size, another last write: the door's edit in place shows.
  FILETIME later{};
  HANDLE door = CreateFileW((dir.path() / "cat1.dat").wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(door, INVALID_HANDLE_VALUE);
  GetSystemTimeAsFileTime(&later);
  later.dwHighDateTime += 1;  // some seven minutes on
  ASSERT_TRUE(SetFileTime(door, nullptr, nullptr, &later));
  CloseHandle(door);
  const FileInfo edited = files.examine(dir.file("cat1.dat"));
  EXPECT_EQ(edited.identity, one.identity);
  EXPECT_FALSE(sameContentsAsBefore(one, edited));
  // A file put in its place is another file.
  dir.writeBytes("grtbook.tmp", Bytes(594, 'o'));
  const FileIdentity replacement = files.examine(dir.file("grtbook.tmp")).identity;
  folder()->rename("grtbook.tmp", "cat1.dat");
  EXPECT_EQ(files.examine(dir.file("cat1.dat")).identity, replacement);
  EXPECT_NE(replacement, one.identity);
  EXPECT_THROW(files.examine(dir.file("cat9.dat")), OsError);
}

TEST_F(WindowsFilesTest, ResolvingAPlainFileGivesItsFullPathWithoutTheLongPathPrefix) {
  dir.writeBytes("cat1.dat", Bytes(594, 'o'));
  const std::string resolved = files.resolveLink(dir.file("cat1.dat"));
  EXPECT_FALSE(resolved.starts_with("\\\\?\\")) << resolved;
  EXPECT_EQ(files.examine(resolved).identity, files.examine(dir.file("cat1.dat")).identity);
  EXPECT_THROW(files.resolveLink(dir.file("cat9.dat")), OsError);
}

TEST_F(WindowsFilesTest, ListingGivesEveryEntryInUtf8WithoutTheDots) {
  const std::filesystem::path wide = dir.path() / L"CAT1.DAT \u00E9\u20AC";
  std::filesystem::create_directory(dir.path() / "backup");
  dir.writeBytes("cat2.dat", Bytes(1, 'x'));
  { std::ofstream(wide) << "x"; }
  std::vector<std::string> names = files.listDirectory(dir.path().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"CAT1.DAT \xC3\xA9\xE2\x82\xAC", "backup", "cat2.dat"}));
  {
    test::WorkingDirectory cwd(dir.path() / "backup");
    EXPECT_EQ(files.listDirectory(""), std::vector<std::string>{});
  }
  EXPECT_THROW(files.listDirectory(dir.file("nothing")), OsError);
}

TEST_F(WindowsFilesTest, FilesCanBeCreatedInATemporaryDirectoryAndNoProbeStays) {
  EXPECT_TRUE(folder()->canCreateFiles());
  EXPECT_THROW(files.openDirectory(dir.file("nothing")), OsError);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  EXPECT_TRUE(files.canGiveOwner(FileOwner{12, 34}));
}

// Every file of a directory and its bytes, by name.
std::map<std::string, Bytes> contentsOf(const std::filesystem::path& directory) {
  std::map<std::string, Bytes> contents;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    contents[entry.path().filename().string()] = test::fileBytes(entry.path());
  }
  return contents;
}

// Windows works in a directory by name: once the directory held has been renamed away and another
// put at its path, or nothing, every step by name stops with the same error, which names the
// directory and says nothing of what to do (the program that caught it says that), and nothing is
// created, removed, renamed or locked in either directory. Put back, the directory works again.
TEST_F(WindowsFilesTest, EveryStepInADirectorySwappedAwayStopsAndTouchesNeither) {
  const std::filesystem::path held = dir.path() / "shared";
  const std::filesystem::path away = dir.path() / "moved";
  std::filesystem::create_directory(held);
  dir.writeBytes("shared/cat1.dat", Bytes(594, 'o'));
  dir.writeBytes("shared/grtbook.tmp", Bytes(602, 'n'));
  std::shared_ptr<Directory> folder = files.openDirectory(held.string());
  std::filesystem::rename(held, away);
  std::filesystem::create_directory(held);
  dir.writeBytes("shared/cat1.dat", Bytes(594, 'O'));
  dir.writeBytes("shared/grtbook.tmp", Bytes(602, 'N'));
  const std::map<std::string, Bytes> heldBefore = contentsOf(away);
  const std::map<std::string, Bytes> inItsPlaceBefore = contentsOf(held);

  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"exists", [&] { folder->exists("cat1.dat"); }},
      {"examine", [&] { folder->examine("cat1.dat"); }},
      {"open", [&] { folder->openRecordFile("cat1.dat", 594); }},
      {"create", [&] { folder->createRecordFile("cat2.dat", 602, 0644, FileOwner{}); }},
      {"remove", [&] { folder->remove("grtbook.tmp"); }},
      {"rename", [&] { folder->rename("grtbook.tmp", "cat1.dat"); }},
      {"canCreateFiles", [&] { folder->canCreateFiles(); }},
      {"canRemove", [&] { folder->canRemove("grtbook.tmp"); }},
      {"lock", [&] { folder->lock(); }},
  };
  auto expectEachStops = [&](const char* where) {
    for (const auto& [step, run] : steps) {
      try {
        run();
        ADD_FAILURE() << step << " went ahead with " << where;
      } catch (const DirectoryReplaced& error) {
        EXPECT_EQ(std::string(error.what()),
                  "'" + held.string() + "' is no longer the directory it was when the run began")
            << step;
        EXPECT_EQ(error.fileName(), held.string()) << step;
      }
    }
    EXPECT_EQ(contentsOf(away), heldBefore) << where;
  };
  expectEachStops("another directory in its place");
  EXPECT_EQ(contentsOf(held), inItsPlaceBefore);

  std::filesystem::remove_all(held);
  expectEachStops("nothing in its place");
  EXPECT_FALSE(std::filesystem::exists(held));

  std::filesystem::rename(away, held);
  EXPECT_TRUE(folder->exists("cat1.dat")) << "put back, it is the directory held again";
  folder->rename("grtbook.tmp", "cat1.dat");
  EXPECT_EQ(contentsOf(held), (std::map<std::string, Bytes>{{"cat1.dat", Bytes(602, 'n')}}));
}

TEST(WindowsPathsTest, RootsKeepTheirSeparator) {
  struct Case {
    const char* path;
    std::size_t root;
  };
  const Case cases[] = {
      {"cat1.dat", 0},
      {"shared\\cat1.dat", 0},
      {"C:\\BBS\\cat1.dat", 3},
      {"c:/cat1.dat", 3},
      {"C:cat1.dat", 2},
      {"\\cat1.dat", 1},
      {"\\\\server\\share\\cat1.dat", 15},
      {"//server/share", 14},
  };
  for (const Case& c : cases) EXPECT_EQ(pathRootLength(c.path), c.root) << c.path;
  EXPECT_EQ(pathSeparators(), "\\/");
}

}  // namespace
}  // namespace grt
