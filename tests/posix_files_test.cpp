/*
 * Tests the POSIX file layer: record files read and written by 1-based record number, text files
 * read by line, directory handles that open, create, rename, sync and lock entries by bare name,
 * and whole-path queries that list, examine, resolve and trace links. Each test gets its own
 * temporary directory from the fixture and builds every path from it. Failures are checked by
 * exception type and often by the exact message, which quotes each path and ends with the system's
 * reason. The types are OsError for a failed system call, DataError for bad content and
 * DirectoryHeld for a held lock.
 */
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/errors.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The effective user and group ids of this process, so giving a new file this owner needs no
// privilege and tests run by any user can use it.
FileOwner ownOwner() {
  return {static_cast<std::uint32_t>(geteuid()), static_cast<std::uint32_t>(getegid())};
}

class PosixFilesTest : public ::testing::Test {
 protected:
  // Entry names given to the returned handle are taken relative to the test's temporary directory.
  std::shared_ptr<Directory> folder() { return files.openDirectory(dir.path().string()); }

  test::TempDir dir;
  PosixFileSystem files;
};

TEST_F(PosixFilesTest, ReadsWholeRecordsByNumber) {
  Bytes contents;
  // Three 4-byte records, each filled with its own number, 12 bytes in all.
  for (int r = 1; r <= 3; ++r) contents.insert(contents.end(), 4, static_cast<std::uint8_t>(r));
  dir.writeBytes("f", contents);
  auto file = files.openRecordFile(dir.file("f"), 4);
  std::array<std::uint8_t, 4> record{};
  // Record 3 is bytes 8 to 11, so it reads back as four 3s.
  file->read(3, record);
  EXPECT_EQ(record, (std::array<std::uint8_t, 4>{3, 3, 3, 3}));
  EXPECT_EQ(file->info().size, 12);
  file->close();
}

TEST_F(PosixFilesTest, AReadPastTheEndNamesTheFileAndTheRecord) {
  dir.writeBytes("cat1.dat", Bytes(10, 0x20));  // record 2 holds only 2 of its 4 bytes
  auto file = files.openRecordFile(dir.file("cat1.dat"), 4);
  std::array<std::uint8_t, 4> record{};
  // Record 3 would need bytes 8 to 11 of a 10-byte file, record 4 starts at 12 and record 100000
  // far beyond; each read must throw a DataError whose text holds both the file name and the
  // record number.
  for (std::int32_t n : {3, 4, 100000}) {
    try {
      file->read(n, record);
      ADD_FAILURE() << "record " << n << " was read";
    } catch (const DataError& error) {
      EXPECT_NE(std::string(error.what()).find("cat1.dat"), std::string::npos);
      EXPECT_NE(std::string(error.what()).find("record " + std::to_string(n)), std::string::npos)
          << error.what();
    }
  }
}

TEST_F(PosixFilesTest, RecordNumbersReachPastSixteenBits) {
  auto file = folder()->createRecordFile("big", 2, 0644, ownOwner());
  std::array<std::uint8_t, 2> record{7, 9};
  // Record 40000 of 2 bytes ends at byte 80000, so the write grows the new file to that size;
  // 40000 is above 32767, the largest signed 16-bit number.
  file->write(40000, record);
  std::array<std::uint8_t, 2> back{};
  file->read(40000, back);
  EXPECT_EQ(back, record);
  EXPECT_EQ(file->info().size, 80000);
  file->close();
}

TEST_F(PosixFilesTest, OpeningNeverCreatesAFile) {
  try {
    // The open must fail with the full path and the system's reason, and no file may appear.
    files.openRecordFile(dir.file("cat9.dat"), 594);
    FAIL() << "opened a missing file";
  } catch (const OsError& error) {
    EXPECT_EQ(error.fileName(), dir.file("cat9.dat"));
    EXPECT_EQ(std::string(error.what()),
              "cannot open '" + dir.file("cat9.dat") + "': No such file or directory");
  }
  EXPECT_FALSE(dir.exists("cat9.dat"));
}

// A category file's name that has become a symbolic link since the scan is never followed by the
// directory's own open: the file it leads to may be anyone's.
TEST_F(PosixFilesTest, ADirectoryNeverOpensAnEntryThatIsALink) {
  dir.writeText("elsewhere.dat", std::string(594, 'x'));
  // cat1.dat is a relative link to a real file beside it, so only the link itself can make the
  // open fail.
  std::filesystem::create_symlink("elsewhere.dat", dir.path() / "cat1.dat");
  const std::shared_ptr<Directory> opened = files.openDirectory(dir.path().string());
  try {
    opened->openRecordFile("cat1.dat", 594);
    FAIL() << "followed the link";
  } catch (const OsError& error) {
    // ELOOP, the error POSIX open gives for a final symbolic link it was told not to follow, shows
    // the entry was refused as a link.
    EXPECT_EQ(error.errorNumber(), ELOOP) << error.what();
  }
}

TEST_F(PosixFilesTest, ADirectoryIsNotAFile) {
  std::filesystem::create_directory(dir.path() / "sub");
  // Neither kind of file open may accept a directory.
  EXPECT_THROW(files.openRecordFile(dir.file("sub"), 594), OsError);
  EXPECT_THROW(files.openTextFile(dir.file("sub")), OsError);
}

TEST_F(PosixFilesTest, CreatingRefusesAnExistingNameOrLink) {
  dir.writeText("target", "keep");
  std::filesystem::create_symlink("target", dir.path() / "link");
  std::filesystem::create_symlink("nowhere", dir.path() / "dangling");
  // A plain file, a link to it and a link to nothing are all refused, because creating neither
  // replaces an entry nor writes through a link.
  for (const char* name : {"target", "link", "dangling"}) {
    EXPECT_THROW(folder()->createRecordFile(name, 602, 0644, ownOwner()), OsError) << name;
  }
  EXPECT_EQ(dir.readBytes("target"), (Bytes{'k', 'e', 'e', 'p'}));
  // The dangling link's target was not brought into being, and exists() reports the link itself,
  // which std::filesystem::exists would not, since it follows links.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
  EXPECT_TRUE(files.exists(dir.file("dangling")));
}

TEST_F(PosixFilesTest, RenameReplacesAndNamesBothFilesWhenItFails) {
  dir.writeText("new", "n");
  dir.writeText("old", "o");
  // rename replaces an existing target, leaving only old.
  folder()->rename("new", "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"old"});
  try {
    // new is gone now, so the second rename fails, and its message must name both paths.
    folder()->rename("new", "old");
    FAIL();
  } catch (const OsError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot rename '" + dir.file("new") + "' to '" +
                                             dir.file("old") + "': No such file or directory");
  }
  folder()->sync();
}

TEST_F(PosixFilesTest, ListsEveryKindOfEntryByItsNameOnDisk) {
  // Names differing only in case, a directory and a dangling link are each listed, spelled as on
  // disk.
  dir.writeText("CAT1.DAT", "x");
  dir.writeText("cat1.dat", "y");
  std::filesystem::create_directory(dir.path() / "cat2.dat");
  std::filesystem::create_symlink("nowhere", dir.path() / "Cat3.Dat");

  std::vector<std::string> names = files.listDirectory(dir.path().string());
  // The listing's order is not relied on, so it is sorted before comparing.
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected{"CAT1.DAT", "Cat3.Dat", "cat1.dat", "cat2.dat"};
  EXPECT_EQ(names, expected);

  // With the temporary directory as working directory, an empty path must give the same names.
  test::WorkingDirectory cwd(dir.path());
  names = files.listDirectory("");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
}

TEST_F(PosixFilesTest, ListingNamesTheDirectoryAndTheReason) {
  dir.writeText("plain", "x");
  struct Case {
    std::string name;
    std::string message;
  };
  // A missing path and a plain file both fail to list, each with its own system reason.
  for (const Case& c : {
           Case{dir.file("missing"), "cannot open the directory '" + dir.file("missing") +
                                         "': No such file or directory"},
           Case{dir.file("plain"),
                "cannot open the directory '" + dir.file("plain") + "': Not a directory"},
       }) {
    try {
      files.listDirectory(c.name);
      ADD_FAILURE() << "listed " << c.name;
    } catch (const OsError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST_F(PosixFilesTest, TextLinesEndAtLineFeedOrCarriageReturnLineFeed) {
  // A lone CR stays inside its line. The empty string comes from the LF right after a CR LF, and
  // last is read though no line end follows it.
  dir.writeText("t", "one\r\ntwo\nthree\rstill three\r\n\nlast");
  auto file = files.openTextFile(dir.file("t"));
  std::vector<std::string> lines;
  while (!file->atEnd()) lines.push_back(file->readLine(100).text);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three\rstill three", "", "last"}));
  // Once atEnd is true, another read throws DataError instead of giving an empty line.
  EXPECT_THROW(file->readLine(100), DataError);
  file->close();
}

TEST_F(PosixFilesTest, ADirectoryLockKeepsOutEveryOtherHolderUntilItIsDropped) {
  // While this holder lives, no other open of the directory can lock it.
  std::unique_ptr<DirectoryLock> first = files.openDirectory(dir.path().string())->lock();
  ASSERT_TRUE(first);
  // Another open of the directory, in this process or another, is another holder.
  EXPECT_THROW(files.openDirectory(dir.path().string())->lock(), DirectoryHeld);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{kLockFileName})
      << "the lock file other machines see is there while the lock is held";
  // Dropping the holder releases the lock and removes the lock file.
  first.reset();
  EXPECT_TRUE(dir.entries().empty()) << "and gone with the lock";
  // This holder is a temporary, dropped at the end of the statement, so the next check again finds
  // the directory empty.
  EXPECT_TRUE(files.openDirectory(dir.path().string())->lock());
  EXPECT_TRUE(dir.entries().empty());
}

// The lock is the directory held, not its path: taken after the directory was renamed away and
// another put in its place, its lock file is in the one held, keeps a second lock of it out, and
// goes from it again, even once the handle it was taken through is gone; the other directory is
// neither locked nor touched.
TEST_F(PosixFilesTest, ADirectoryLockIsTakenInTheDirectoryHeldWhateverItsPathLeadsToNow) {
  std::filesystem::create_directory(dir.path() / "shared");
  std::shared_ptr<Directory> held = files.openDirectory(dir.file("shared"));
  // The handle is opened before the rename, so it stays on the directory now called moved while a
  // new empty directory takes the old path.
  std::filesystem::rename(dir.path() / "shared", dir.path() / "moved");
  std::filesystem::create_directory(dir.path() / "shared");

  std::unique_ptr<DirectoryLock> lock = held->lock();
  // The lock outlives the handle it was taken through.
  held.reset();
  EXPECT_TRUE(dir.exists("moved/" + std::string(kLockFileName)));
  EXPECT_FALSE(dir.exists("shared/" + std::string(kLockFileName)));
  EXPECT_THROW(files.openDirectory(dir.file("moved"))->lock(), DirectoryHeld);
  EXPECT_TRUE(files.openDirectory(dir.file("shared"))->lock()) << "the other directory is free";
  lock.reset();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "moved")) << "the lock file went with it";
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "shared"));
}

TEST_F(PosixFilesTest, ExaminesALinkAsALinkAndResolvesItsWholeChain) {
  std::filesystem::create_directory(dir.path() / "shared");
  dir.writeText("shared/cat2.dat", "cards");
  std::filesystem::create_symlink("shared/cat2.dat", dir.path() / "first");
  // second leads to first, which leads to the file, so resolving second follows two links.
  std::filesystem::create_symlink("first", dir.path() / "second");
  std::filesystem::create_symlink("shared/none", dir.path() / "dangling");

  // examine does not follow the final link.
  EXPECT_EQ(files.examine(dir.file("second")).kind, FileInfo::Kind::kLink);
  FileInfo target = files.examine(dir.file("shared/cat2.dat"));
  EXPECT_EQ(target.kind, FileInfo::Kind::kRegular);
  EXPECT_EQ(target.size, 5);
  const std::string resolved = files.resolveLink(dir.file("second"));
  // The paths are compared by identity, so the check holds whatever form of path resolveLink
  // returns.
  EXPECT_EQ(files.examine(resolved).identity, target.identity);
  EXPECT_EQ(files.examine(resolved).kind, FileInfo::Kind::kRegular);
  EXPECT_THROW(files.resolveLink(dir.file("dangling")), OsError);
}

TEST_F(PosixFilesTest, ANewFileGetsTheOwnerItIsGivenAndItsPermissionsLast) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  const FileOwner nobody{65534, 65534};
  EXPECT_TRUE(files.canGiveOwner(nobody));
  auto file = folder()->createRecordFile("new", 2, 0440, nobody);
  // While the file is written it has 0600, whatever permissions were asked for.
  EXPECT_EQ(files.examine(dir.file("new")).permissions, 0600u) << "its owner's while written";
  file->setExtendedAttributes({});
  file->close();
  // After close the file has the given owner and 0440.
  FileInfo info = files.examine(dir.file("new"));
  EXPECT_EQ(info.owner, nobody);
  EXPECT_EQ(info.permissions, 0440u);
}

// The links a run must weigh are every one met on the way, a link to a directory in the middle of
// the path too; root's and the running user's own are not among them.
TEST_F(PosixFilesTest, FindsEveryLinkOfAnotherUserOnTheWay) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make links of another user";
  std::filesystem::create_directories(dir.path() / "shared/deep");
  dir.writeText("shared/deep/cat2.dat", "cards");
  std::filesystem::create_symlink("shared", dir.path() / "via");            // another user's
  std::filesystem::create_symlink("via/./deep/../deep", dir.path() / "d");  // root's
  std::filesystem::create_symlink("d/cat2.dat", dir.path() / "cat2.dat");   // another user's
  for (const char* link : {"via", "cat2.dat"}) {
    ASSERT_EQ(::lchown(dir.file(link).c_str(), 65534, 65534), 0);
  }
  // From cat2.dat the walk meets cat2.dat, then d, which is root's and left out, then via inside
  // d's target. The links come back in the order met.
  const std::vector<LinkOnTheWay> links = files.foreignLinks(dir.file("cat2.dat"));
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].path, dir.file("cat2.dat"));
  EXPECT_EQ(links[0].owner, (FileOwner{65534, 65534}));
  EXPECT_EQ(links[1].path, dir.file("via"));
  EXPECT_TRUE(files.foreignLinks(dir.file("shared/deep/cat2.dat")).empty());
  // Starting at d/cat2.dat skips the cat2.dat link, leaving only via.
  EXPECT_TRUE(files.foreignLinks(dir.file("d/cat2.dat")).size() == 1u);
  std::filesystem::create_symlink("loop", dir.path() / "loop");
  // A link to itself never resolves, and via/none leads nowhere; both throw rather than give a
  // partial list.
  EXPECT_THROW(files.foreignLinks(dir.file("loop")), OsError);
  EXPECT_THROW(files.foreignLinks(dir.file("via/none")), OsError);
}

}  // namespace
}  // namespace grt
