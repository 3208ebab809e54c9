#include "sample_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <span>

#include "cards/card_records.h"
#include "run/door_config.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

// The demonstration depends on the sample keeping what the upgrade relies on: every header counts
// exactly the active cards behind it, and the captions fit the title box.
TEST(SampleDatabase, IsADoorDatabaseInTheOldLayout) {
  test::TempDir dir;
  writeSampleDatabase(dir.path() / "sample");
  SystemFileSystem files;

  DoorConfig config = loadDoorConfig(files, (dir.path() / "sample" / "door.cfg").string());
  EXPECT_EQ(config.footerRight.size(), 14u);
  ASSERT_GE(config.categories.size(), 4u);

  int totalActive = 0;
  bool someCategoryEmpty = false;
  std::set<int> inactiveStatuses;
  for (std::size_t k = 1; k <= config.categories.size(); ++k) {
    SCOPED_TRACE(categoryFileName(static_cast<int>(k)));
    std::vector<std::uint8_t> bytes =
        dir.readBytes("sample/" + categoryFileName(static_cast<int>(k)));
    ASSERT_EQ(bytes.size() % kOldRecordLength, 0u);
    ASSERT_GE(bytes.size(), static_cast<std::size_t>(kOldRecordLength));

    int active = 0;
    for (std::size_t at = kOldRecordLength; at < bytes.size(); at += kOldRecordLength) {
      std::int16_t status = decodeStatus(std::span(bytes).subspan(at, 2));
      if (status == kActiveStatus) {
        ++active;
      } else {
        inactiveStatuses.insert(status);
      }
    }
    auto header = std::span(bytes).first<kOldRecordLength>();
    EXPECT_EQ(OldCardRecord::decode(header).status, active);
    EXPECT_EQ(OldCardRecord::decode(header).body.bytes, CardBody::blank().bytes);
    totalActive += active;
    someCategoryEmpty |= active == 0;
  }
  EXPECT_GT(totalActive, 0);
  EXPECT_LE(totalActive, 6);  // the conversion takes a second per active card
  EXPECT_TRUE(someCategoryEmpty);
  EXPECT_EQ(inactiveStatuses, (std::set<int>{-1, 0, 2}));
}

// examples/ holds the sample as committed files; it must be exactly what the generator writes, so
// that `build/make-sample examples` is how it is changed.
TEST(SampleDatabase, CommittedExamplesAreWhatTheGeneratorWrites) {
  test::TempDir dir;
  writeSampleDatabase(dir.path());
  const std::filesystem::path examples = std::filesystem::path(GRTBOOK_SOURCE_DIR) / "examples";
  std::vector<std::string> committed;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    std::string name = entry.path().filename().string();
    if (name != "README.md") committed.push_back(name);
  }
  std::sort(committed.begin(), committed.end());
  ASSERT_EQ(committed, dir.entries());
  test::TempDir examplesCopy;
  for (const std::string& name : committed) {
    std::filesystem::copy_file(examples / name, examplesCopy.path() / name);
    EXPECT_EQ(examplesCopy.readBytes(name), dir.readBytes(name)) << name;
  }
}

}  // namespace
}  // namespace grt
