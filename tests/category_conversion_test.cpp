#include "cards/category_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "cards/card_records.h"
#include "platform/errors.h"
#include "support/card_fixtures.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;
using test::oldCategoryFile;

// Converts category k as the run does: with what the scan found.
void convertScanned(FileSystem& files, CardStamps& stamps, int k) {
  convertCategory(files, stamps, scanCategory(files, k));
}

class CategoryConversionTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::WorkingDirectory cwd{dir.path()};
  SystemFileSystem files;
  test::FakeClock clock{2026, 12, 12, 14, 5, 9};
  CardStamps stamps{clock};
};

TEST_F(CategoryConversionTest, KeepsTheCountedActiveCardsInOrderAndNeverReadsBeyondThem) {
  dir.writeBytes("cat1.dat", oldCategoryFile(2, {oldCard(1, "first"), oldCard(0, "gone"),
                                                 oldCard(1, "second"), oldCard(1, "not read")}));
  test::FaultyFileSystem logged(files);
  convertCategory(logged, stamps, scanCategory(logged, 1));

  Bytes converted = dir.readBytes("cat1.dat");
  ASSERT_EQ(converted.size(), 3u * kNewRecordLength);
  auto records = test::newRecords(converted);
  EXPECT_EQ(records[0].status, 2);
  EXPECT_EQ(records[1].body.bytes, oldCard(1, "first").body.bytes);
  EXPECT_EQ(records[2].body.bytes, oldCard(1, "second").body.bytes);
  // The file is checked again before the copy; the copy itself reads records 2, 3 and 4 only.
  // Behind its last card the rest of the file (record 5) is read for the digest of every byte,
  // and the last look before the rename reads the whole file once more, through an open of its
  // own.
  const std::vector<std::string>& log = logged.log();
  auto copy = std::find(log.begin(), log.end(), "create grtbook.tmp");
  auto lastCard = std::find(log.rbegin(), log.rend(), "write grtbook.tmp").base();
  EXPECT_EQ(std::count(copy, lastCard, "read cat1.dat"), 3);
  EXPECT_EQ(std::count(lastCard, log.end(), "read cat1.dat"), 1 + 5);
  EXPECT_FALSE(dir.exists(kTempFileName));
}

TEST_F(CategoryConversionTest, SkipsEveryStatusButOne) {
  dir.writeBytes("cat1.dat",
                 oldCategoryFile(1, {oldCard(2, "two"), oldCard(-1, "minus one"),
                                     oldCard(0, "zero"), oldCard(256, "256"), oldCard(1, "kept")}));
  convertScanned(files, stamps, 1);
  auto records = test::newRecords(dir.readBytes("cat1.dat"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].status, 1);
  EXPECT_EQ(records[1].body.bytes, oldCard(1, "kept").body.bytes);
}

TEST_F(CategoryConversionTest, CarriesEveryByteValueOfTheBody) {
  OldCardRecord card{1, {}};
  std::iota(card.body.bytes.begin(), card.body.bytes.end(), 0);  // 0..255, 0..255, 0..79
  dir.writeBytes("cat1.dat", oldCategoryFile(1, {card}));
  convertScanned(files, stamps, 1);
  Bytes converted = dir.readBytes("cat1.dat");
  EXPECT_TRUE(std::equal(card.body.bytes.begin(), card.body.bytes.end(),
                         converted.begin() + kNewRecordLength + 10));
}

TEST_F(CategoryConversionTest, StampsCardsWithRisingCodesAtLeastOneSecondApart) {
  dir.writeBytes("cat1.dat", oldCategoryFile(3, {oldCard(1, "a"), oldCard(1, "b"), oldCard(0, "x"),
                                                 oldCard(1, "c")}));
  dir.writeBytes("cat2.dat", oldCategoryFile(1, {oldCard(1, "d")}));
  convertScanned(files, stamps, 1);
  convertScanned(files, stamps, 2);

  std::vector<double> codes;
  for (const char* name : {"cat1.dat", "cat2.dat"}) {
    auto records = test::newRecords(dir.readBytes(name));
    for (std::size_t i = 1; i < records.size(); ++i) codes.push_back(records[i].dateCode);
  }
  EXPECT_EQ(codes,
            (std::vector<double>{261212140510.0, 261212140511.0, 261212140512.0, 261212140513.0}));
}

TEST_F(CategoryConversionTest, ACardStampedAcrossMidnightGetsTheNewDay) {
  test::FakeClock lateClock{2026, 12, 12, 23, 59, 59};
  CardStamps lateStamps{lateClock};
  dir.writeBytes("cat1.dat", oldCategoryFile(1, {oldCard(1, "late")}));
  convertScanned(files, lateStamps, 1);
  EXPECT_EQ(test::newRecords(dir.readBytes("cat1.dat"))[1].dateCode, 261213000000.0);
}

// A 32-bit time_t ends at 03:14:07 UTC on 19 January 2038; Raspberry Pis and old PCs may still
// run the door then.
TEST_F(CategoryConversionTest, CardsStampedPastJanuary2038GetTheirRealDates) {
  test::FakeClock clock2038{2038, 1, 19, 3, 14, 6};
  CardStamps stamps2038{clock2038};
  dir.writeBytes("cat1.dat",
                 oldCategoryFile(3, {oldCard(1, "a"), oldCard(1, "b"), oldCard(1, "c")}));
  convertScanned(files, stamps2038, 1);
  auto records = test::newRecords(dir.readBytes("cat1.dat"));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].dateCode, 380119031407.0);
  EXPECT_EQ(records[2].dateCode, 380119031408.0);
  EXPECT_EQ(records[3].dateCode, 380119031409.0);
}

TEST_F(CategoryConversionTest, CountZeroGivesTheHeaderAloneWithoutReadingTheClock) {
  dir.writeBytes("cat1.dat", oldCategoryFile(0, {oldCard(1, "uncounted"), oldCard(0, "old")}));
  convertScanned(files, stamps, 1);
  EXPECT_EQ(dir.readBytes("cat1.dat"), test::convertedCategoryFile({}));
  EXPECT_EQ(clock.readings(), 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"cat1.dat"});
}

TEST_F(CategoryConversionTest, AStaleLongerTemporaryFileLeavesNoTail) {
  dir.writeBytes("cat1.dat", oldCategoryFile(1, {oldCard(1, "only")}));
  dir.writeBytes(kTempFileName, Bytes(20 * kNewRecordLength, 0xEE));
  convertScanned(files, stamps, 1);
  EXPECT_EQ(dir.readBytes("cat1.dat").size(), 2u * kNewRecordLength);
  EXPECT_FALSE(dir.exists(kTempFileName));
}

TEST_F(CategoryConversionTest, ACategoryWithTooFewCardsFailsAndStaysAsItWas) {
  Bytes original = oldCategoryFile(3, {oldCard(1, "a"), oldCard(0, "b")});
  dir.writeBytes("cat1.dat", original);
  // As if the scan had passed it: the conversion checks the file again before it reads a card.
  CategoryStatus scanned;
  scanned.number = 1;
  scanned.fileName = scanned.path = "cat1.dat";
  scanned.directoryPath = ".";
  scanned.directory = files.openDirectory(".");
  scanned.activeCount = 3;
  EXPECT_THROW(convertCategory(files, stamps, scanned), DataError);
  EXPECT_EQ(dir.readBytes("cat1.dat"), original);
  EXPECT_FALSE(dir.exists(kTempFileName));
}

// Every operation of a conversion fails in turn. Whatever fails, the category's name holds either
// the whole old file or the whole new one, no temporary file is left, and the error names a file.
TEST(CategoryConversionFaults, EachFailingOperationLeavesNoPartialState) {
  const Bytes original =
      oldCategoryFile(2, {oldCard(1, "a"), oldCard(0, "b"), oldCard(1, "c"), oldCard(1, "d")});
  Bytes complete;
  {
    test::TempDir dir;
    test::WorkingDirectory cwd(dir.path());
    dir.writeBytes("cat1.dat", original);
    SystemFileSystem files;
    test::FakeClock clock{2026, 12, 12, 14, 5, 9};
    CardStamps stamps{clock};
    convertScanned(files, stamps, 1);
    complete = dir.readBytes("cat1.dat");
  }

  int failures = 0;
  for (int n = 1;; ++n) {
    test::TempDir dir;
    test::WorkingDirectory cwd(dir.path());
    dir.writeBytes("cat1.dat", original);
    dir.writeBytes(kTempFileName, Bytes(kNewRecordLength, 0xEE));  // left by an earlier run
    SystemFileSystem real;
    test::FaultyFileSystem files(real);
    test::FakeClock clock{2026, 12, 12, 14, 5, 9};
    CardStamps stamps{clock};
    // The scan's directory is the one the conversion works in, so the faults reach it too.
    const CategoryStatus scanned = scanCategory(files, 1);
    const std::size_t start = files.log().size();
    files.failAt(files.operations() + n);
    try {
      convertCategory(files, stamps, scanned);
    } catch (const OsError& error) {
      ++failures;
      const std::string failed = files.log()[start + n - 1];
      EXPECT_NE(std::string(error.what()).find(error.fileName()), std::string::npos);
      Bytes now = dir.readBytes("cat1.dat");
      EXPECT_TRUE(now == original || now == complete) << "after failing " << failed;
      // The leftover is removed once the file has been checked again; until then, or when it
      // cannot be removed, it stays for the next run to remove.
      auto removal = std::find(files.log().begin() + static_cast<std::ptrdiff_t>(start),
                               files.log().end(), "remove grtbook.tmp");
      std::vector<std::string> left{"cat1.dat"};
      if (removal - files.log().begin() >= static_cast<std::ptrdiff_t>(start + n - 1)) {
        left.push_back(kTempFileName);
      }
      EXPECT_EQ(dir.entries(), left) << "after failing " << failed;
      continue;
    }
    ASSERT_FALSE(files.failed());
    EXPECT_EQ(dir.readBytes("cat1.dat"), complete);
    break;
  }
  EXPECT_GE(failures, 12);  // open, examine, remove, create, reads, writes, sync, closes, rename...
}

}  // namespace
}  // namespace grt
