// The one reading of a card file: what each layout is, and the reason given for a file in neither,
// the same in the scans of both programs.

#include "cards/card_layouts.h"

#include <gtest/gtest.h>

#include "cards/category_scan.h"
#include "platform/errors.h"
#include "support/new_layout_cases.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using Layout = test::NewLayoutCase::Layout;

class CardLayoutsTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::WorkingDirectory cwd{dir.path()};
  SystemFileSystem files;
};

TEST_F(CardLayoutsTest, EveryFileIsReadAloneAsInTheTable) {
  for (const test::NewLayoutCase& c : test::newLayoutCases()) {
    SCOPED_TRACE(c.what);
    dir.writeBytes("cat1.dat", c.file);
    for (Direction direction : {Direction::kUpgrade, Direction::kDowngrade}) {
      const bool upgrade = direction == Direction::kUpgrade;
      SCOPED_TRACE(programName(direction));
      if (c.layout == Layout::kNone) {
        try {
          readCardFile(files, "cat1.dat", direction, ReadExtent::kWhole);
          ADD_FAILURE() << "accepted";
        } catch (const DataError& error) {
          EXPECT_EQ(error.problem(), upgrade ? c.upgradeProblem : c.downgradeProblem);
        }
        continue;
      }
      const CardFileReading found = readCardFile(files, "cat1.dat", direction, ReadExtent::kWhole);
      EXPECT_EQ(found.layout,
                c.layout == Layout::kOld ? CategoryLayout::kOld : CategoryLayout::kConverted);
      EXPECT_EQ(found.reading.uncountedCards, c.uncountedCards);
      if (c.layout == Layout::kNew) {
        EXPECT_EQ(found.reading.count, static_cast<std::int32_t>(c.back.size()));
        EXPECT_EQ(found.reading.inactiveRecords, c.inactiveRecords);
        EXPECT_EQ(found.reading.asConverted, c.asConverted);
      }
    }
  }
}

// Both programs' scans: a file is converted by one, left by the other, or refused by both before
// anything is drawn, with the reason in the words of the way the run converts.
TEST_F(CardLayoutsTest, BothScansJudgeEveryFileAlike) {
  for (const test::NewLayoutCase& c : test::newLayoutCases()) {
    SCOPED_TRACE(c.what);
    dir.writeBytes("cat1.dat", c.file);
    for (Direction direction : {Direction::kUpgrade, Direction::kDowngrade}) {
      const bool upgrade = direction == Direction::kUpgrade;
      SCOPED_TRACE(programName(direction));
      if (c.layout == Layout::kNone) {
        try {
          scanCategories(files, 1, direction);
          ADD_FAILURE() << "accepted";
        } catch (const ScanError& error) {
          EXPECT_EQ(std::string(error.what()),
                    "'cat1.dat' " + (upgrade ? c.upgradeProblem : c.downgradeProblem));
        }
        continue;
      }
      const ScanResult scan = scanCategories(files, 1, direction);
      const bool converts = (c.layout == Layout::kOld) == upgrade;
      EXPECT_EQ(scan.categoriesToConvert, converts ? 1 : 0);
      if (c.layout == Layout::kNew) {
        EXPECT_EQ(scan.totalActive, converts ? static_cast<std::int32_t>(c.back.size()) : 0);
      }
    }
  }
}

// A scan stops reading a file once it knows its layout; the inspector reads every record. Both
// find the same layout.
TEST_F(CardLayoutsTest, ReadingUntilDecidedFindsWhatReadingWholeFinds) {
  for (const test::NewLayoutCase& c : test::newLayoutCases()) {
    if (c.layout == Layout::kNone) continue;
    SCOPED_TRACE(c.what);
    dir.writeBytes("cat1.dat", c.file);
    const CardFileReading whole =
        readCardFile(files, "cat1.dat", Direction::kUpgrade, ReadExtent::kWhole);
    const CardFileReading decided =
        readCardFile(files, "cat1.dat", Direction::kUpgrade, ReadExtent::kUntilDecided);
    EXPECT_EQ(decided.layout, whole.layout);
    EXPECT_EQ(decided.reading.count, whole.reading.count);
  }
}

}  // namespace
}  // namespace grt
