// The way back, one category file at a time: what the scan takes for a file to convert back, and
// the bytes the downgrade writes for it.

#include "cards/card_downgrade.h"

#include <gtest/gtest.h>

#include <numeric>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "cards/category_scan.h"
#include "platform/errors.h"
#include "support/card_fixtures.h"
#include "support/fake_clock.h"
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
    convertCategoryBack(files, examineCategory(files, 1, Direction::kDowngrade));
    return dir.readBytes("cat1.dat");
  }
};

TEST(OldHeader, IsTheCountThenBlanks) {
  OldRecordImage header = HeaderRecord{5}.encodeOld();
  EXPECT_EQ(header[0], 0x05);
  EXPECT_EQ(header[1], 0x00);
  EXPECT_TRUE(std::all_of(header.begin() + 2, header.end(), [](auto b) { return b == kBlank; }));
}

TEST_F(CardDowngradeTest, CarriesEveryActiveCardInOrderUnderAHeaderThatCountsThem) {
  struct Case {
    const char* what;
    std::int16_t count;
    std::vector<NewCardRecord> cards;
    std::vector<OldCardRecord> expected;
  };
  const std::vector<Case> cases = {
      {"as the upgrade wrote it",
       2,
       {newCard(1, 900310140509, "first"), newCard(1, 900310140510, "second")},
       {oldCard(1, "first"), oldCard(1, "second")}},
      {"the door dropped a card and wrote one, beyond the count",
       2,
       {newCard(1, 1, "kept"), newCard(0, 2, "dropped"), newCard(2, 3, "odd"),
        newCard(-1, 4, "odd too"), newCard(1, 5, "kept too"), newCard(1, 6, "written since")},
       {oldCard(1, "kept"), oldCard(1, "kept too"), oldCard(1, "written since")}},
      {"the header counts more than there are", 9, {newCard(1, 1, "only")}, {oldCard(1, "only")}},
      {"a header alone", 0, {}, {}},
      {"no active card", 1, {newCard(0, 1, "gone")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(downgrade(newCategoryFile(c.count, c.cards)),
              oldCategoryFile(static_cast<std::int16_t>(c.expected.size()), c.expected));
    EXPECT_FALSE(dir.exists(kTempFileName));
  }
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

TEST_F(CardDowngradeTest, TheScanConvertsNewFilesSkipsOldOnesAndRefusesTheRest) {
  // 301 old records are 299 new ones: the one length at which both readings are whole.
  Bytes either = oldCategoryFile(0, std::vector<OldCardRecord>(300, oldCard(0, "")));
  ASSERT_EQ(either.size() % kNewRecordLength, 0u);
  struct Case {
    const char* what;
    Bytes file;
    std::optional<CategoryLayout> layout;  // nullopt: refused
    std::int32_t cards;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"new", newCategoryFile(3, {newCard(1, 1, "a"), newCard(0, 2, "b")}),
       CategoryLayout::kConverted, 1, ""},
      {"old", oldCategoryFile(1, {oldCard(1, "a")}), CategoryLayout::kOld, 1, ""},
      {"either", either, std::nullopt, 0,
       "'cat1.dat' reads as both an old and a converted card file; it is left alone"},
      {"short", Bytes(600, 0x20), std::nullopt, 0,
       "'cat1.dat' is shorter than one 602-byte record (600 bytes)"},
      {"neither", Bytes(1000, 0x20), std::nullopt, 0,
       "'cat1.dat' is not a whole number of 602-byte records (1000 bytes)"},
      {"negative count", newCategoryFile(-2, {}), std::nullopt, 0,
       "'cat1.dat' has a negative card count (-2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeBytes("cat1.dat", c.file);
    if (!c.layout) {
      try {
        scanCategories(files, 1, Direction::kDowngrade);
        ADD_FAILURE() << "not refused";
      } catch (const ScanError& error) {
        EXPECT_EQ(std::string(error.what()), c.problem);
      }
      continue;
    }
    ScanResult scan = scanCategories(files, 1, Direction::kDowngrade);
    EXPECT_EQ(scan.categories.at(0).layout, *c.layout);
    EXPECT_EQ(scan.categoriesToConvert, *c.layout == CategoryLayout::kConverted ? 1 : 0);
    EXPECT_EQ(scan.totalActive, *c.layout == CategoryLayout::kConverted ? c.cards : 0);
  }
}

TEST_F(CardDowngradeTest, AnOldFileIsLeftAsItIs) {
  const Bytes old = oldCategoryFile(1, {oldCard(1, "a"), oldCard(0, "b")});
  EXPECT_EQ(downgrade(old), old);
}

}  // namespace
}  // namespace grt
