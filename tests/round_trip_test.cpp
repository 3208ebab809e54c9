// Up and back down again, over many generated databases: the downgrade gives back exactly the
// cards the upgrade carried, and the upgrade takes a downgraded database up again.

#include <gtest/gtest.h>

#include <random>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "cards/category_scan.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/fake_clock.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;

constexpr int kDatabases = 150;

// Statuses as the door leaves them: mostly active, some dropped, a few odd values.
std::int16_t someStatus(std::mt19937& random) {
  static constexpr std::int16_t kStatuses[] = {1, 1, 1, 0, 2, -1, 256};
  return kStatuses[std::uniform_int_distribution<int>(0, 6)(random)];
}

CardBody someBody(std::mt19937& random) {
  CardBody body;
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint8_t& b : body.bytes) b = static_cast<std::uint8_t>(byte(random));
  return body;
}

int someCount(std::mt19937& random, int most) {
  return std::uniform_int_distribution<int>(0, most)(random);
}

// An old-layout category: cards of any status, a header counting some of its active cards.
Bytes someOldCategory(std::mt19937& random, std::vector<OldCardRecord>& carried) {
  std::vector<OldCardRecord> cards;
  for (int i = someCount(random, 12); i > 0; --i)
    cards.push_back({someStatus(random), someBody(random)});
  int active = 0;
  for (const OldCardRecord& card : cards) active += card.status == kActiveStatus;
  const int count = someCount(random, active);
  carried.clear();
  for (const OldCardRecord& card : cards) {
    if (card.status == kActiveStatus && static_cast<int>(carried.size()) < count) {
      carried.push_back(card);
    }
  }
  return test::oldCategoryFile(static_cast<std::int16_t>(count), cards);
}

// A new-layout category as the door may leave it: cards of any status, a header counting some of
// its active cards. `shown` gets the counted ones, which the door shows and the downgrade carries.
Bytes someNewCategory(std::mt19937& random, std::vector<NewCardRecord>& shown) {
  std::vector<NewCardRecord> cards;
  int active = 0;
  for (int i = someCount(random, 12); i > 0; --i) {
    cards.push_back({someStatus(random), 261212140509.0 + i, someBody(random)});
    active += cards.back().status == kActiveStatus;
  }
  const int count = someCount(random, active);
  shown.clear();
  for (const NewCardRecord& card : cards) {
    if (card.status == kActiveStatus && static_cast<int>(shown.size()) < count) {
      shown.push_back(card);
    }
  }
  return test::newCategoryFile(static_cast<std::int16_t>(count), cards);
}

class RoundTrip : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::WorkingDirectory cwd{dir.path()};
  SystemFileSystem files;
  test::FakeClock clock{2026, 12, 12, 9, 0, 0};

  // A whole pass in `direction` over categories 1 to n, as the run makes it.
  void convertAll(int n, Direction direction) {
    CardStamps stamps(clock);
    for (const CategoryStatus& category : scanCategories(files, n, direction).categories) {
      convertCategory(files, stamps, category);
    }
  }
};

TEST_F(RoundTrip, UpThenDownGivesBackTheCountedCardsByteForByte) {
  std::mt19937 random(18);
  for (int database = 0; database < kDatabases; ++database) {
    SCOPED_TRACE("database " + std::to_string(database));
    const int n = 1 + someCount(random, 3);
    std::vector<Bytes> expected;
    for (int k = 1; k <= n; ++k) {
      std::vector<OldCardRecord> carried;
      dir.writeBytes(categoryFileName(k), someOldCategory(random, carried));
      expected.push_back(test::oldCategoryFile(static_cast<std::int16_t>(carried.size()), carried));
    }
    convertAll(n, Direction::kUpgrade);
    convertAll(n, Direction::kDowngrade);
    for (int k = 1; k <= n; ++k) {
      ASSERT_EQ(dir.readBytes(categoryFileName(k)), expected[k - 1]) << categoryFileName(k);
    }
    EXPECT_FALSE(dir.exists(kTempFileName));
  }
}

TEST_F(RoundTrip, DownThenUpGivesTheSameCardsWithNewCodes) {
  std::mt19937 random(81);
  for (int database = 0; database < kDatabases; ++database) {
    SCOPED_TRACE("database " + std::to_string(database));
    const int n = 1 + someCount(random, 3);
    std::vector<std::vector<NewCardRecord>> active(n);
    for (int k = 1; k <= n; ++k) {
      dir.writeBytes(categoryFileName(k), someNewCategory(random, active[k - 1]));
    }
    convertAll(n, Direction::kDowngrade);
    convertAll(n, Direction::kUpgrade);
    for (int k = 1; k <= n; ++k) {
      const Bytes file = dir.readBytes(categoryFileName(k));
      std::vector<NewCardRecord> records = test::newRecords(file);
      ASSERT_EQ(records.size(), active[k - 1].size() + 1);
      EXPECT_EQ(file.size() / kNewRecordLength, records.size());
      EXPECT_EQ(records[0].status, static_cast<std::int16_t>(active[k - 1].size()));
      for (std::size_t i = 0; i < active[k - 1].size(); ++i) {
        EXPECT_EQ(records[i + 1].status, kActiveStatus);
        EXPECT_EQ(records[i + 1].body.bytes, active[k - 1][i].body.bytes);
        EXPECT_NE(records[i + 1].dateCode, active[k - 1][i].dateCode);
      }
      EXPECT_TRUE(test::dateCodesRise(file));
    }
  }
}

}  // namespace
}  // namespace grt
