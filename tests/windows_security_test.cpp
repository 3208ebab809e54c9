// What a converted file keeps of the old one on Windows, read back through the API: the access
// list, whether it is protected from inheritance, the hidden, system and archive attributes; and
// what the scan refuses: a read-only file.

#include "platform/windows/windows_security.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "platform/windows/windows_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The file's access list in SDDL, "D:P(A;;FA;;;WD)...", or "" when it cannot be read.
std::string daclText(const std::string& name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "";
  }
  char* text = nullptr;
  std::string result;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    result = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return result;
}

// Gives the file a protected access list of its own: full access for everyone, read for the
// built-in users. Not what the directory would pass on.
bool setOwnAccessList(const std::string& name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          "D:P(A;;FA;;;WD)(A;;FR;;;BU)", SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  std::string copy = name;
  const DWORD error = SetNamedSecurityInfoA(
      copy.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
  return error == ERROR_SUCCESS;
}

class WindowsSecurityTest : public ::testing::Test {
 protected:
  std::shared_ptr<Directory> folder() { return files.openDirectory(dir.path().string()); }

  test::TempDir dir;
  WindowsFileSystem files;
};

TEST_F(WindowsSecurityTest, TheReplacementKeepsTheOldFilesAccessList) {
  const std::string old = dir.file("cat1.dat");
  const std::string temp = dir.file("grtbook.tmp");
  dir.writeBytes("cat1.dat", Bytes(594, 'o'));
  const std::string inherited = daclText(old);
  if (!setOwnAccessList(old) || daclText(old) == inherited || daclText(old).empty()) {
    GTEST_SKIP() << "this Windows (Wine) does not store a file's own access list: before "
                 << inherited << ", after " << daclText(old);
  }
  const std::string kept = daclText(old);
  folder()->createRecordFile("grtbook.tmp", 602, 0, FileOwner{})->close();
  EXPECT_NE(daclText(temp), kept) << "the new file must start with the directory's security";
  folder()->rename("grtbook.tmp", "cat1.dat");
  EXPECT_EQ(daclText(old), kept);
}

TEST_F(WindowsSecurityTest, TheReplacementKeepsHiddenSystemAndArchive) {
  const std::string old = dir.file("cat1.dat");
  const std::string temp = dir.file("grtbook.tmp");
  dir.writeBytes("cat1.dat", Bytes(594, 'o'));
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesA(old.c_str(), kept));
  folder()->createRecordFile("grtbook.tmp", 602, 0, FileOwner{})->close();
  ASSERT_TRUE(SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL));
  folder()->rename("grtbook.tmp", "cat1.dat");
  EXPECT_EQ(GetFileAttributesA(old.c_str()) & (kept | FILE_ATTRIBUTE_READONLY), kept);
  EXPECT_TRUE(dir.readBytes("cat1.dat").empty()) << "the new file took the old one's place";
}

TEST_F(WindowsSecurityTest, AReadOnlyFileIsRefusedWithTheWordsToClearIt) {
  const std::string old = dir.file("cat2.dat");
  dir.writeBytes("cat2.dat", Bytes(594, 'o'));
  EXPECT_EQ(files.replacementProblem(old), std::nullopt);
  ASSERT_TRUE(SetFileAttributesA(old.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(files.replacementProblem(old),
            "is read-only; clear the attribute (attrib -r " + old + ") and run the program again");
  SetFileAttributesA(old.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace grt
