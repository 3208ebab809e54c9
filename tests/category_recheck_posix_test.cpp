// The last look at a category file before its replacement takes its name, against what a share
// cannot show by size and time: a card edited in place within the second of the file's last
// change (a share keeps whole seconds; here the time is put back exactly), and another file renamed
// over the category's name while the last look reads the file it opened. Either way the conversion
// stops with the category file as the door left it, both ways.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "cards/card_layouts.h"
#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "cards/category_scan.h"
#include "platform/errors.h"
#include "platform/posix/posix_files.h"
#include "support/both_directions.h"
#include "support/card_fixtures.h"
#include "support/fake_clock.h"
#include "support/observed_file_system.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;

class LastLookTest : public ::testing::TestWithParam<Direction> {
 protected:
  Direction direction() const { return GetParam(); }
  int recordLength() const { return layoutRecordLength(layoutConvertedFrom(direction())); }

  // Two cards in the layout the direction converts from.
  Bytes category() const {
    if (direction() == Direction::kUpgrade) {
      return test::oldCategoryFile(2, {test::oldCard(1, "first"), test::oldCard(1, "second")});
    }
    return test::newCategoryFile(
        2, {test::newCard(1, 261212140509.0, "first"), test::newCard(1, 261212140510.0, "second")});
  }

  // The door overwrites a letter of the first card's text through the open file (the same file,
  // size and count), then the file's modification time is put back to the nanosecond.
  void doorEditsInTheSameSecond() const {
    const std::string path = dir.file("cat1.dat");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    Bytes bytes = dir.readBytes("cat1.dat");
    const std::size_t letter = static_cast<std::size_t>(recordLength()) + 12;  // in text1
    bytes[letter] = bytes[letter] == '#' ? '%' : '#';
    dir.writeBytes("cat1.dat", bytes);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }

  // The door writes the category anew, with a card more, and renames it over the old name.
  void doorRenamesANewFileOverIt() const {
    Bytes bytes = dir.readBytes("cat1.dat");
    bytes.insert(bytes.end(), bytes.end() - recordLength(), bytes.end());
    bytes[0] = 3;
    dir.writeBytes("door.new", bytes);
    std::filesystem::rename(dir.path() / "door.new", dir.path() / "cat1.dat");
  }

  test::TempDir dir;
  test::WorkingDirectory cwd{dir.path()};
  PosixFileSystem files;
  test::FakeClock clock{2026, 12, 12, 14, 5, 9};
  CardStamps stamps{clock};
};

TEST_P(LastLookTest, ACardEditedInPlaceOrAFileRenamedOverTheNameIsSeenAndNothingIsLost) {
  struct Case {
    const char* when;
    std::string after;    // the operation that comes first
    std::string trigger;  // the door writes just before the next such operation after it
    std::function<void()> door;
  };
  const Case cases[] = {
      {"a card edited in place between two cards, in the same second", "write grtbook.tmp",
       "write grtbook.tmp", [this] { doorEditsInTheSameSecond(); }},
      {"a card edited in place between the sync and the rename, in the same second",
       "sync grtbook.tmp", "close grtbook.tmp", [this] { doorEditsInTheSameSecond(); }},
      {"a new file renamed over the name while the last look reads the old one",
       "close grtbook.tmp", "close cat1.dat", [this] { doorRenamesANewFileOverIt(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    dir.writeBytes("cat1.dat", category());
    bool armed = false;
    bool doorWrote = false;
    Bytes doorLeft;
    test::ObservedFileSystem door(files, [&](const test::FileOperation& operation) {
      if (armed && !doorWrote && operation.describe() == c.trigger) {
        doorWrote = true;
        c.door();
        doorLeft = dir.readBytes("cat1.dat");
      }
      armed = armed || operation.describe() == c.after;
    });

    try {
      convertCategory(door, stamps, scanCategory(door, 1, direction()));
      ADD_FAILURE() << "the conversion went on";
    } catch (const DataError& error) {
      EXPECT_EQ(std::string(error.what()),
                "'cat1.dat' changed while it was being converted and is left as it is now; stop "
                "the door on every node and run " +
                    std::string(programName(direction())) + " again");
    }
    ASSERT_TRUE(doorWrote);
    EXPECT_EQ(dir.readBytes("cat1.dat"), doorLeft);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"cat1.dat"});
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, LastLookTest, test::kBothDirections, test::directionName);

}  // namespace
}  // namespace grt
