// What the Windows file system does that POSIX does not: share modes, MoveFileExW's replacement,
// Windows' own error texts, and UTF-16 names.

#include "platform/windows/windows_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/os_error.h"
#include "platform/windows/windows_error.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using Bytes = std::vector<std::uint8_t>;

class WindowsFilesTest : public ::testing::Test {
 protected:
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
  files.rename(dir.file("grtbook.tmp"), dir.file("cat1.dat"));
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
  EXPECT_THROW(files.rename(dir.file("grtbook.tmp"), dir.file("cat1.dat")), OsError);
  CloseHandle(door);
  EXPECT_EQ(dir.readBytes("cat1.dat"), Bytes(594, 'o'));
  EXPECT_EQ(dir.readBytes("grtbook.tmp"), Bytes(602, 'n'));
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
    EXPECT_EQ(std::string(error.what()),
              "cannot open '" + dir.file("door.cfg") + "': Is a directory");
  }
}

TEST_F(WindowsFilesTest, CreatingNeverReusesAnExistingName) {
  dir.writeBytes("grtbook.tmp", Bytes(20 * 602, 0xEE));
  EXPECT_THROW(files.createRecordFile(dir.file("grtbook.tmp"), 602, 0644), OsError);
  EXPECT_EQ(dir.readBytes("grtbook.tmp"), Bytes(20 * 602, 0xEE));
}

TEST_F(WindowsFilesTest, NamesAreUtf8AndReachWindowsAsTheSameCharacters) {
  const std::filesystem::path wide = dir.path() / L"Caf\u00E9 \u20AC \U0001F382.dat";
  const std::u8string utf8 = wide.u8string();
  const std::string name(utf8.begin(), utf8.end());
  auto created = files.createRecordFile(name, 4, 0644);
  created->write(1, Bytes{'c', 'a', 'r', 'd'});
  created->sync();
  created->close();
  EXPECT_TRUE(std::filesystem::exists(wide));
  EXPECT_TRUE(files.exists(name));
  Bytes back(4);
  files.openRecordFile(name, 4)->read(1, back);
  EXPECT_EQ(back, (Bytes{'c', 'a', 'r', 'd'}));
  files.remove(name);
  EXPECT_FALSE(files.exists(name));
  EXPECT_THROW(files.openRecordFile("bad \xC3(.dat", 4), OsError);  // not UTF-8
}

TEST_F(WindowsFilesTest, RecordsLieAtTheirOffsetsAndAShortRecordIsAnError) {
  auto file = files.createRecordFile(dir.file("cat1.dat"), 3, 0644);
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
  EXPECT_EQ(text->readLine(), "one");
  EXPECT_EQ(text->readLine(), "two");
  EXPECT_EQ(text->readLine(), "three");
  EXPECT_TRUE(text->atEnd());
  EXPECT_THROW(text->readLine(), DataError);
}

}  // namespace
}  // namespace grt
