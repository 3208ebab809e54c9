// The parts of the conversion that rest on POSIX file systems: permission bits and symbolic links.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "cards/category_scan.h"
#include "platform/posix/posix_files.h"
#include "support/card_fixtures.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;
using test::oldCategoryFile;

// Each test gets a fresh temporary directory as its working directory, so the relative names the
// conversion uses, cat1.dat and kTempFileName, land inside it; the fixed clock makes the card
// stamps the same on every run.
class CategoryConversionPosixTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Members are built in declaration order, so dir exists before cwd switches into its path.
  test::WorkingDirectory cwd{dir.path()};
  PosixFileSystem files;
  test::FakeClock clock{2026, 12, 12, 14, 5, 9};
  // Built from clock, so clock is declared before it.
  CardStamps stamps{clock};
};

TEST_F(CategoryConversionPosixTest, KeepsThePermissionBitsOfTheOldFile) {
  dir.writeBytes("cat1.dat", oldCategoryFile(0, {}));
  // The mode is set by hand, so the test fails if the converted file ends up with whatever mode a
  // newly created file gets.
  ASSERT_EQ(chmod(dir.file("cat1.dat").c_str(), 0640), 0);
  convertCategory(files, stamps, scanCategory(files, 1));
  struct stat st {};
  ASSERT_EQ(stat(dir.file("cat1.dat").c_str(), &st), 0);
  // The mask keeps the permission bits and the setuid, setgid and sticky bits, and drops the
  // file-type bits of st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(CategoryConversionPosixTest, NeverWritesThroughAStaleTemporaryLink) {
  dir.writeBytes("cat1.dat", oldCategoryFile(1, {oldCard(1, "only")}));
  dir.writeText("precious.txt", "do not touch");
  // A link left under the temporary name points at another file; writing through it would
  // overwrite precious.txt.
  std::filesystem::create_symlink("precious.txt", dir.path() / kTempFileName);
  convertCategory(files, stamps, scanCategory(files, 1));
  EXPECT_EQ(dir.readBytes("precious.txt"),
            Bytes({'d', 'o', ' ', 'n', 'o', 't', ' ', 't', 'o', 'u', 'c', 'h'}));
  // The header record plus the one active card.
  EXPECT_EQ(dir.readBytes("cat1.dat").size(), 2u * kNewRecordLength);
  EXPECT_FALSE(dir.exists(kTempFileName));
}

}  // namespace
}  // namespace grt
