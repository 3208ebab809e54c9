// The way back, one category file at a time: what the scan takes for a file to convert back, and
// the bytes the downgrade writes for it.

#include <gtest/gtest.h>

#include <numeric>

#include "cards/card_copies.h"
#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "cards/category_scan.h"
#include "platform/errors.h"
#include "support/card_fixtures.h"
#include "support/fake_clock.h"
#include "support/new_layout_cases.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;
using test::newCard;
using test::newCategoryFile;
using test::oldCard;
using test::oldCategoryFile;

class CardDowngradeTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::WorkingDirectory cwd{dir.path()};
  SystemFileSystem files;
  test::FakeClock clock{2026, 12, 12, 14, 5, 9};

  // Converts category 1 back as the run does, with what the scan found.
  Bytes downgrade(const Bytes& file) {
    dir.writeBytes("cat1.dat", file);
    CardStamps stamps(clock);
    convertCategory(files, stamps, scanCategory(files, 1, Direction::kDowngrade));
    return dir.readBytes("cat1.dat");
  }
};

TEST(OldHeader, IsTheCountThenBlanks) {
  OldRecordImage header = HeaderRecord{5}.encodeOld();
  EXPECT_EQ(header[0], 0x05);
  EXPECT_EQ(header[1], 0x00);
  EXPECT_TRUE(std::all_of(header.begin() + 2, header.end(), [](auto b) { return b == kBlank; }));
}

// The cards the door shows, no more: the first `count` active ones, under a header counting them.
TEST_F(CardDowngradeTest, CarriesTheCardsTheDoorShowsUnderAHeaderThatCountsThem) {
  for (const test::NewLayoutCase& c : test::newLayoutCases()) {
    if (c.layout != test::NewLayoutCase::Layout::kNew) continue;
    SCOPED_TRACE(c.what);
    EXPECT_EQ(downgrade(c.file), oldCategoryFile(static_cast<std::int16_t>(c.back.size()), c.back));
    EXPECT_FALSE(dir.exists(kTempFileName));
  }
}

// A full category with an active record behind its count: the count is carried as it is, and can
// never pass what a header holds.
TEST_F(CardDowngradeTest, AFullCategoryKeepsItsCount) {
  std::vector<NewCardRecord> cards(32767, newCard(1, 900310140509, "shown"));
  cards.push_back(newCard(1, 900310140510, "behind the count"));
  const Bytes back = downgrade(newCategoryFile(32767, cards));
  ASSERT_EQ(back.size(), 32768u * kOldRecordLength);
  const std::vector<OldCardRecord> records = test::oldRecords(back);
  EXPECT_EQ(records.front().status, 32767);
  EXPECT_EQ(records.back().body.bytes, oldCard(1, "shown").body.bytes);
}

TEST_F(CardDowngradeTest, KeepsEveryByteOfTheBodyAndNeedsNoClock) {
  NewCardRecord card{1, 900310140509, CardBody{}};
  std::iota(card.body.bytes.begin(), card.body.bytes.end(), 0);  // 0..255, 0..255, 0..79
  Bytes old = downgrade(newCategoryFile(1, {card}));
  ASSERT_EQ(old.size(), 2u * kOldRecordLength);
  EXPECT_EQ(test::oldRecords(old)[1].body.bytes, card.body.bytes);
  EXPECT_EQ(clock.readings(), 0);
  EXPECT_EQ(clock.secondsSlept(), 0);
}

// The downgrade's scan, on every file of the shared table: new files are converted back, old ones
// (a valid one of 301 records among them) skipped, the rest refused before anything is written.
TEST_F(CardDowngradeTest, TheScanConvertsNewFilesSkipsOldOnesAndRefusesTheRest) {
  for (const test::NewLayoutCase& c : test::newLayoutCases()) {
    SCOPED_TRACE(c.what);
    dir.writeBytes("cat1.dat", c.file);
    if (c.layout == test::NewLayoutCase::Layout::kNone) {
      try {
        scanCategories(files, 1, Direction::kDowngrade);
        ADD_FAILURE() << "not refused";
      } catch (const ScanError& error) {
        EXPECT_EQ(std::string(error.what()), "'cat1.dat' " + c.downgradeProblem);
      }
      EXPECT_EQ(dir.readBytes("cat1.dat"), c.file);
      continue;
    }
    ScanResult scan = scanCategories(files, 1, Direction::kDowngrade);
    const bool converted = c.layout == test::NewLayoutCase::Layout::kNew;
    EXPECT_EQ(scan.categories.at(0).layout,
              converted ? CategoryLayout::kConverted : CategoryLayout::kOld);
    EXPECT_EQ(scan.categoriesToConvert, converted ? 1 : 0);
    EXPECT_EQ(scan.totalActive, converted ? static_cast<std::int32_t>(c.back.size()) : 0);
  }
}

TEST_F(CardDowngradeTest, AnOldFileIsLeftAsItIs) {
  const Bytes old = oldCategoryFile(1, {oldCard(1, "a"), oldCard(0, "b")});
  EXPECT_EQ(downgrade(old), old);
}

}  // namespace
}  // namespace grt
