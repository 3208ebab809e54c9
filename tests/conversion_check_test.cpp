/*
 * Tests compareConversion, which reads an old and a new category file, or two directories of them,
 * and returns one FileCheck per category. Each FileCheck holds a line naming the first difference
 * or what was carried, and whether the category counts as carried. The fixture works inside a
 * temporary directory so relative paths such as "backup/cat1.dat" resolve there. It builds
 * converted files with the real conversion on a fake clock, so date codes are known. Table tests
 * start from a good pair, apply one change and compare the whole line; later tests cover
 * downgrades, categories already converted, a backup replaced mid-comparison, and that only
 * reading operations occur.
 */
#include "inspect/conversion_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "support/card_fixtures.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/observed_file_system.h"
#include "support/real_conversion.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;
using test::oldCategoryFile;

// Three counted active cards, an inactive one among them and an active one behind them that the
// header does not count, so the conversion must skip both.
Bytes backupFile() {
  // With a count of 3, the counted active cards are Mary, Sam and Bob. They sit in old records 2,
  // 4 and 5 (Gone holds record 3) and become new records 2, 3 and 4.
  return oldCategoryFile(3, {oldCard(1, "Mary"), oldCard(0, "Gone"), oldCard(1, "Sam"),
                             oldCard(1, "Bob"), oldCard(1, "Not counted")});
}

// What every line about backupFile() ends with, whatever its verdict.
const std::string kNotCounted =
    "; 1 active card lies behind the header's count of 3: the door does not show it and the "
    "conversion does not carry it";

// Record numbers start at 1 with the header as record 1, so card 1 is record 2.
NewCardRecord recordOf(const Bytes& file, int r) { return test::newRecords(file).at(r - 1); }

// Overwrites record r in place; the file must already reach the end of record r, since the copy
// does not grow it.
void putRecord(Bytes& file, int r, const NewCardRecord& record) {
  NewRecordImage image = record.encode();
  std::copy(image.begin(), image.end(), file.begin() + (r - 1) * kNewRecordLength);
}

// Gives record r of `file` a new date code, all else as it is.
void putDateCode(Bytes& file, int r, double dateCode) {
  // Decodes, changes one field and re-encodes, so the record's other fields keep their values.
  NewCardRecord card = recordOf(file, r);
  card.dateCode = dateCode;
  putRecord(file, r, card);
}

// The lines as POSIX spells them: on Windows a directory named without a separator is joined with
// '\\' (paths_test checks that), and these tests are about the verdicts.
std::vector<FileCheck> inPosixSpelling(std::vector<FileCheck> checks) {
  // Rewrites the separator in each line only; the carried flag is left as it was.
  for (FileCheck& check : checks) std::ranges::replace(check.line, pathSeparators().front(), '/');
  return checks;
}

class ConversionCheckTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the temporary directory exists and is already
  // the working directory.
  ConversionCheckTest() { std::filesystem::create_directories(dir.path() / "backup"); }

  std::vector<FileCheck> compare(const std::string& oldPath, const std::string& newPath) {
    return inPosixSpelling(compareConversion(files, oldPath, newPath));
  }

  test::TempDir dir;
  // Declared after dir, so the working directory is set once the directory exists and restored
  // before it is removed.
  test::WorkingDirectory cwd{dir.path()};
  SystemFileSystem files;
  // The first conversion in a test stamps its cards from 14:05:10 on, and a later conversion in
  // the same test carries on from where the clock stopped.
  test::FakeClock clock{2026, 12, 12, 14, 5, 9};
};

TEST_F(ConversionCheckTest, NamesTheFirstDifferenceOrSaysEveryCardWasCarried) {
  const Bytes backup = backupFile();
  // Cards 1, 2 and 3 are stamped 14:05:10, :11 and :12.
  const Bytes converted = test::realConversion(backup, clock);
  struct Case {
    std::string what;
    std::function<void(Bytes&)> change;
    std::string line;
  };
  // A content mismatch names the card, its new record and the old record it came from. Card 2 is
  // new record 3 (Sam) but old record 4, since the inactive Gone holds old record 3.
  const std::string which = "cat1.dat: card ";
  // The header and 3 cards make 4 records of 602 bytes, 2408 in all, and cutting 10 bytes leaves
  // 2398. Giving record 4 the code 14:05:11 that record 3 already has fails although the two are
  // equal, so codes must strictly rise. Elsewhere 261212140520 reads as 2026-12-12 14:05:20, so in
  // 261312140510 the month is 13.
  const Case cases[] = {
      {"nothing", [](Bytes&) {}, "cat1.dat: all 3 cards carried"},
      {"one byte of a card", [](Bytes& f) { f[2 * kNewRecordLength + 10 + 376 + 5] ^= 0x01; },
       which + "2 (new record 3): line2 differs from old record 4"},
      {"the last byte of a card", [](Bytes& f) { f[4 * kNewRecordLength - 1] = '!'; },
       which + "3 (new record 4): line4 differs from old record 5"},
      {"two cards swapped",
       [&](Bytes& f) {
         // Only the bodies swap, so statuses and rising date codes still hold and the first
         // difference found is card 1's text.
         NewCardRecord first = recordOf(converted, 2), second = recordOf(converted, 3);
         std::swap(first.body, second.body);
         putRecord(f, 2, first);
         putRecord(f, 3, second);
       },
       which + "1 (new record 2): text1 differs from old record 2"},
      {"an inactive card",
       [&](Bytes& f) {
         // Record 4 is card 3, and a carried card must stay active with status 1.
         NewCardRecord card = recordOf(converted, 4);
         card.status = 0;
         putRecord(f, 4, card);
       },
       which + "3 (new record 4): status is 0, not 1 (active)"},
      {"a card missing", [](Bytes& f) { f.resize(f.size() - kNewRecordLength); },
       which + "3 of 3 is missing: the file ends after card 2"},
      {"an extra card",
       [&](Bytes& f) {
         // A copy of the last card appended becomes record 5, past the 3 cards the header counts.
         NewRecordImage extra = recordOf(converted, 4).encode();
         f.insert(f.end(), extra.begin(), extra.end());
       },
       "cat1.dat: holds 1 record more than its 3 cards, from record 5 on"},
      {"a wrong count", [](Bytes& f) { f[0] = 2; },
       "cat1.dat: the header counts 2 cards, the old file's 3 cards"},
      {"a header that is not blank", [](Bytes& f) { f[100] = 'x'; },
       "cat1.dat: the header (record 1) is not blank with a zero date code, as the conversion "
       "writes it"},
      {"codes that do not rise",
       [&](Bytes& f) { putDateCode(f, 4, recordOf(converted, 3).dateCode); },
       which + "3 (new record 4): date code 2026-12-12 14:05:11 does not come after the previous "
               "card's, 2026-12-12 14:05:11"},
      {"a code that is no date", [](Bytes& f) { putDateCode(f, 2, 261312140510); },
       which + "1 (new record 2): date code 261312140510 (not a valid date)"},
      {"a torn record", [](Bytes& f) { f.resize(f.size() - 10); },
       "cat1.dat: is not a whole number of 602-byte records (2398 bytes)"},
      {"no conversion at all", [&](Bytes& f) { f = backup; },
       "cat1.dat: is still in the old layout (594-byte records)"},
  };
  // The backup is written once; each case rewrites only cat1.dat, from a fresh copy of the
  // converted bytes.
  dir.writeBytes("backup/cat1.dat", backup);
  for (const Case& c : cases) {
    Bytes changed = converted;
    c.change(changed);
    dir.writeBytes("cat1.dat", changed);
    std::vector<FileCheck> checks = compare("backup/cat1.dat", "cat1.dat");
    // One category gives exactly one line. Since backupFile() has an active card behind its count,
    // every line, passing or failing, ends with kNotCounted, and only the untouched file is
    // carried.
    ASSERT_EQ(checks.size(), 1u) << c.what;
    EXPECT_EQ(checks[0].line, c.line + kNotCounted) << c.what;
    EXPECT_EQ(checks[0].carried, c.what == "nothing") << c.what;
  }
}

TEST_F(ConversionCheckTest, AnEmptyCategoryIsCarriedAsAHeaderAlone) {
  // A count of 0 with only an inactive card converts to a header alone, and that still counts as
  // carried.
  Bytes backup = oldCategoryFile(0, {oldCard(0, "Gone")});
  dir.writeBytes("backup/cat1.dat", backup);
  dir.writeBytes("cat1.dat", test::realConversion(backup, clock));
  std::vector<FileCheck> checks = compare("backup/cat1.dat", "cat1.dat");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_TRUE(checks[0].carried);
  EXPECT_EQ(checks[0].line, "cat1.dat: no cards to carry, and none added");
}

TEST_F(ConversionCheckTest, SaysWhyAnOldFileCannotBeTheBackup) {
  Bytes converted = test::realConversion(backupFile(), clock);
  dir.writeBytes("cat1.dat", converted);
  // This backup counts 3 active cards but holds only Mary, so no conversion can be checked against
  // it.
  dir.writeBytes("backup/cat1.dat", oldCategoryFile(3, {oldCard(1, "Mary")}));
  struct Case {
    std::string oldPath;
    std::string line;
  };
  // A missing old file fails with the reason missingFileReason() gives, rather than a fixed text.
  for (const Case& c : {
           Case{"backup/cat1.dat",
                "cat1.dat: the old file 'backup/cat1.dat' counts 3 active cards but holds only 1"},
           Case{"backup/cat9.dat",
                "cat1.dat: cannot open 'backup/cat9.dat': " + missingFileReason()},
       }) {
    std::vector<FileCheck> checks = compare(c.oldPath, "cat1.dat");
    ASSERT_EQ(checks.size(), 1u) << c.oldPath;
    EXPECT_FALSE(checks[0].carried) << c.oldPath;
    EXPECT_EQ(checks[0].line, c.line);
  }
}

// The operator's files as a DOS machine left them: names in capitals, in either directory.
TEST_F(ConversionCheckTest, PairsTheFilesOfTwoDirectoriesByNumberWhateverTheirCase) {
  // Categories pair by number whatever the case of their names, and each line uses NEW's spelling.
  // cat31.dat is ignored, as categories run from cat1 to cat30.
  std::filesystem::create_directories(dir.path() / "new");
  Bytes first = backupFile();
  Bytes second = oldCategoryFile(1, {oldCard(1, "Only")});
  dir.writeBytes("backup/CAT1.DAT", first);
  dir.writeBytes("backup/Cat2.Dat", second);
  dir.writeBytes("new/CAT1.DAT", test::realConversion(first, clock));
  dir.writeBytes("new/cat2.dat", test::realConversion(second, clock));
  // Converted before the backup was made: NEW must hold it unchanged.
  const Bytes third = test::realConversion(second, clock);
  dir.writeBytes("backup/CAT3.DAT", third);
  dir.writeBytes("new/cat3.dat", third);
  dir.writeText("backup/cat31.dat", "not a category the door has");

  std::vector<FileCheck> checks = compare("backup", "new");

  std::vector<std::string> lines;
  for (const FileCheck& check : checks) lines.push_back(check.line);
  // Lines come in category order; only cat1 comes from backupFile(), so only its line ends with
  // kNotCounted.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "new/CAT1.DAT: all 3 cards carried" + kNotCounted,
                       "new/cat2.dat: its 1 card carried",
                       "new/cat3.dat: the same as 'backup/CAT3.DAT', which was already converted: "
                       "the header and its 1 card byte for byte, date codes included",
                   }));
  for (const FileCheck& check : checks) EXPECT_TRUE(check.carried) << check.line;
}

TEST_F(ConversionCheckTest, AFileMissingOrAmbiguousInEitherDirectoryFailsItsLine) {
  std::filesystem::create_directories(dir.path() / "new");
  Bytes backup = backupFile();
  Bytes converted = test::realConversion(backup, clock);
  dir.writeBytes("backup/cat1.dat", backup);
  dir.writeBytes("new/cat1.dat", converted);
  dir.writeBytes("new/CAT1.DAT", converted);
  dir.writeBytes("backup/cat2.dat", backup);
  dir.writeBytes("backup/cat3.dat", backup);
  dir.writeBytes("backup/CAT3.DAT", backup);
  // The skip comes after the writes: where names ignore case, the capitalised writes landed on the
  // same file and nothing is doubled.
  if (!kNamesAreExact) GTEST_SKIP() << "names that differ only in case are one name here";

  // The trailing separator of "backup/" does not double in the lines, which read
  // "backup/cat3.dat".
  std::vector<FileCheck> checks = compare("backup/", "new");

  // There is one line per category in the backup, in number order. cat1 is doubled in NEW, cat2 is
  // absent from NEW and cat3 is doubled in the backup, and each of them fails.
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_EQ(checks[0].line,
            "new/cat1.dat: 'new/cat1.dat' is found twice, as 'CAT1.DAT' and 'cat1.dat': the names "
            "differ only in case, so the program cannot know which one the door reads");
  // A file absent from a directory gets the lookup's fixed wording, the same on every system.
  EXPECT_EQ(checks[1].line, "new/cat2.dat: cannot open 'new/cat2.dat': No such file or directory");
  EXPECT_EQ(checks[2].line,
            "backup/cat3.dat: 'backup/cat3.dat' is found twice, as 'CAT3.DAT' and 'cat3.dat': the "
            "names differ only in case, so the program cannot know which one the door reads");
  for (const FileCheck& check : checks) EXPECT_FALSE(check.carried) << check.line;
}

// Each pair must be refused by throwing CompareUsageError. Any other exception escapes and fails
// the test, and a normal return reaches ADD_FAILURE.
TEST_F(ConversionCheckTest, RefusesWhatCannotBeCompared) {
  std::filesystem::create_directories(dir.path() / "new");
  std::filesystem::create_directories(dir.path() / "empty");
  std::filesystem::create_directories(dir.path() / "converted");
  Bytes backup = backupFile();
  dir.writeBytes("backup/cat1.dat", backup);
  dir.writeBytes("cat1.dat", test::realConversion(backup, clock));
  dir.writeBytes("converted/cat1.dat", test::realConversion(backup, clock));
  struct Case {
    std::string oldPath;
    std::string newPath;
    std::string message;
  };
  // A path that does not exist counts as not a directory. A directory with no old-layout category,
  // even one holding only converted files, is refused with a hint that OLD and NEW may be
  // reversed.
  for (const Case& c : {
           Case{"backup", "cat1.dat",
                "OLD and NEW must be two category files or two directories: 'backup' is a "
                "directory and 'cat1.dat' is not"},
           Case{"backup/cat1.dat", "new",
                "OLD and NEW must be two category files or two directories: 'new' is a "
                "directory and 'backup/cat1.dat' is not"},
           Case{"backup", "missing",
                "OLD and NEW must be two category files or two directories: 'backup' is a "
                "directory and 'missing' is not"},
           Case{"empty", "new",
                "'empty' holds no category file in the old layout (cat1.dat to cat30.dat): are "
                "OLD and NEW the right way round?"},
           Case{"converted", "converted",
                "'converted' holds no category file in the old layout (cat1.dat to cat30.dat): "
                "are OLD and NEW the right way round?"},
       }) {
    try {
      compare(c.oldPath, c.newPath);
      ADD_FAILURE() << c.oldPath << " " << c.newPath << " compared";
    } catch (const CompareUsageError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// The way back: a converted file the door has written to since, and its downgrade.
TEST_F(ConversionCheckTest, ChecksADowngradeWhenTheFirstIsConvertedAndTheSecondOld) {
  // Imitates the door: Sam (record 3) is made inactive and a new active card is appended as record
  // 5. The downgrade then keeps Mary, Bob and Added under a count of 3.
  Bytes converted = test::realConversion(backupFile(), clock);
  // The door dropped card 2 and added one behind the rest.
  NewCardRecord dropped = recordOf(converted, 3);
  dropped.status = 0;
  putRecord(converted, 3, dropped);
  NewRecordImage added = NewCardRecord{1, 261213090000, oldCard(1, "Added").body}.encode();
  converted.insert(converted.end(), added.begin(), added.end());
  const Bytes back = test::realDowngrade(converted);
  // Pins the downgrade's output so every case below starts from known old-layout bytes.
  ASSERT_EQ(back, oldCategoryFile(3, {oldCard(1, "Mary"), oldCard(1, "Bob"), oldCard(1, "Added")}));

  // Same as putRecord, but in 594-byte old records.
  auto putOld = [](Bytes& f, int r, const OldCardRecord& card) {
    OldRecordImage image = card.encode();
    std::copy(image.begin(), image.end(), f.begin() + (r - 1) * kOldRecordLength);
  };
  struct Case {
    std::string what;
    std::function<void(Bytes&)> change;
    std::string line;
  };
  // In this direction old cards are matched to converted records. Old record 3 is card 2, Bob,
  // which is converted record 4 because Sam's inactive record 3 is skipped. A wrong count is set
  // against the cards the converted file holds.
  const std::string which = "back/cat1.dat: card ";
  const Case cases[] = {
      {"nothing", [](Bytes&) {}, "back/cat1.dat: all 3 cards carried back"},
      {"one byte of a card", [](Bytes& f) { f[2 * kOldRecordLength + 2 + 20] ^= 1; },
       which + "2 (old record 3): text2 differs from converted record 4"},
      {"two cards swapped",
       [&](Bytes& f) {
         // Bob and Mary trade places, so card 1 is the first to differ, against converted record 2
         // (Mary).
         putOld(f, 2, oldCard(1, "Bob"));
         putOld(f, 3, oldCard(1, "Mary"));
       },
       which + "1 (old record 2): text1 differs from converted record 2"},
      {"an inactive card", [&](Bytes& f) { putOld(f, 4, oldCard(0, "Added")); },
       which + "3 (old record 4): status is 0, not 1 (active)"},
      {"a card missing", [](Bytes& f) { f.resize(f.size() - kOldRecordLength); },
       which + "3 of 3 is missing: the file ends after card 2"},
      {"an extra card",
       [&](Bytes& f) {
         OldRecordImage extra = oldCard(1, "Extra").encode();
         f.insert(f.end(), extra.begin(), extra.end());
       },
       "back/cat1.dat: holds 1 record more than its 3 cards, from record 5 on"},
      {"a wrong count", [](Bytes& f) { f[0] = 2; },
       "back/cat1.dat: the header counts 2 cards, the converted file holds 3 cards"},
      {"a header that is not blank", [](Bytes& f) { f[100] = 'x'; },
       "back/cat1.dat: the header (record 1) is not blank, as the downgrade writes it"},
  };
  std::filesystem::create_directories(dir.path() / "back");
  dir.writeBytes("cat1.dat", converted);
  for (const Case& c : cases) {
    Bytes changed = back;
    c.change(changed);
    dir.writeBytes("back/cat1.dat", changed);
    // The order of the arguments sets the direction: a converted file first and an old one second
    // checks a downgrade.
    std::vector<FileCheck> checks = compare("cat1.dat", "back/cat1.dat");
    ASSERT_EQ(checks.size(), 1u) << c.what;
    EXPECT_EQ(checks[0].line, c.line) << c.what;
    EXPECT_EQ(checks[0].carried, c.what == "nothing") << c.what;
  }
}

// A category the downgrade skipped, already old, must come out of it as it was, byte for byte: a
// file deleted, cut or changed since never passes.
TEST_F(ConversionCheckTest, ComparesTwoDirectoriesTheWayBackSkippingWhatWasOldAlready) {
  std::filesystem::create_directories(dir.path() / "new");
  std::filesystem::create_directories(dir.path() / "back");
  const Bytes converted = test::realConversion(backupFile(), clock);
  const Bytes old = oldCategoryFile(1, {oldCard(1, "Only")});
  dir.writeBytes("new/cat1.dat", converted);
  dir.writeBytes("back/cat1.dat", test::realDowngrade(converted));
  // cat2 is the header plus 1 card, 2 records of 594 bytes or 1188 in all. Cutting 10 bytes gives
  // 1178, and cutting one card leaves the header alone, hence "card 1 of 1 ... after card 0".
  dir.writeBytes("new/cat2.dat", old);  // the downgrade skipped it
  struct Case {
    std::string what;
    std::function<void(Bytes&)> change;  // empties the file to delete it
    std::string line;
  };
  const Case cases[] = {
      {"nothing", [](Bytes&) {},
       "the same as 'new/cat2.dat', which was already in the old layout: the header and its 1 "
       "card byte for byte"},
      {"deleted", [](Bytes& f) { f.clear(); },
       "cannot open 'back/cat2.dat': No such file or directory"},
      {"cut short by a card", [](Bytes& f) { f.resize(f.size() - kOldRecordLength); },
       "card 1 of 1 is missing: the file ends after card 0"},
      {"cut inside a record", [](Bytes& f) { f.resize(f.size() - 10); },
       "is not a whole number of 594-byte records (1178 bytes)"},
      {"a byte of the card", [](Bytes& f) { f[kOldRecordLength + 2 + 5] ^= 0x01; },
       "card 1 (old record 2): text1 differs from that of 'new/cat2.dat'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes changed = old;
    c.change(changed);
    // The previous case's file is removed first, so an emptied change leaves no file at all.
    std::filesystem::remove(dir.path() / "back/cat2.dat");
    if (!changed.empty()) dir.writeBytes("back/cat2.dat", changed);
    const std::vector<FileCheck> checks = compare("new", "back");
    // cat1 is checked as a downgrade and cat2 as a category that was already old.
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].line, "back/cat1.dat: all 3 cards carried back");
    EXPECT_TRUE(checks[0].carried);
    EXPECT_EQ(checks[1].line, "back/cat2.dat: " + c.line);
    EXPECT_EQ(checks[1].carried, c.what == "nothing");
  }
}

// A backup made when door 1.4 had already changed a converted file: NEW must be that file byte
// for byte, the records the door made inactive included.
TEST_F(ConversionCheckTest, ACategoryTheDoorChangedMustBeTheSameByteForByte) {
  std::filesystem::create_directories(dir.path() / "new");
  const Bytes first = oldCategoryFile(1, {oldCard(1, "Only")});
  dir.writeBytes("backup/cat1.dat", first);
  dir.writeBytes("new/cat1.dat", test::realConversion(first, clock));
  // A new-layout backup with an inactive record before an active one under a count of 1; the
  // inactive record has to survive as well.
  const Bytes changed = test::newCategoryFile(
      1, {test::newCard(0, 261212140510, "Deleted"), test::newCard(1, 261212140511, "Kept")});
  dir.writeBytes("backup/cat2.dat", changed);
  struct Case {
    std::string what;
    Bytes file;
    std::string line;
    bool carried;
  };
  Bytes cut = changed;
  cut.resize(cut.size() - kNewRecordLength);
  Bytes dropped = test::newCategoryFile(1, {test::newCard(1, 261212140511, "Kept")});
  // These lines speak of records, not cards. The cut file lacks record 3 (Kept), and the dropped
  // file has Kept, status 1, at record 2, where the backup's record 2 is inactive.
  const Case cases[] = {
      {"the same", changed,
       "the same as 'backup/cat2.dat', which was already converted: the header and its 1 card "
       "byte for byte, date codes included",
       true},
      {"cut short", cut, "record 3 of 3 is missing: the file ends after record 2", false},
      {"the inactive record dropped", dropped,
       "record 2: status is 1, not 0 from that of 'backup/cat2.dat'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeBytes("new/cat2.dat", c.file);
    const std::vector<FileCheck> checks = compare("backup", "new");
    // checks[0] is cat1, a plain conversion; only cat2 changes between cases.
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[1].line, "new/cat2.dat: " + c.line);
    EXPECT_EQ(checks[1].carried, c.carried);
  }
}

// A backup made of a category that was already converted (cp -a of a linked category copies the
// link, which leads to the converted file) holds no old file to prove a conversion against: NEW
// must then be that file unchanged, and anything else, a missing or cut-short file above all,
// fails.
TEST_F(ConversionCheckTest, ACategoryConvertedBeforeTheBackupMustBeTheSameByteForByte) {
  std::filesystem::create_directories(dir.path() / "new");
  const Bytes first = oldCategoryFile(1, {oldCard(1, "Only")});
  dir.writeBytes("backup/cat1.dat", first);
  dir.writeBytes("new/cat1.dat", test::realConversion(first, clock));
  // Cards 1, 2 and 3 stamped 14:05:11, :12 and :13.
  const Bytes converted = test::realConversion(backupFile(), clock);
  dir.writeBytes("backup/cat2.dat", converted);
  struct Case {
    std::string what;
    std::function<void(Bytes&)> change;  // empties the file to delete it
    std::string line;
  };
  const std::string from = " from that of 'backup/cat2.dat'";
  // Record 3 (card 2) is set to 14:05:20 where the backup has 14:05:12. Five bytes is less than
  // one record. A changed count is reported as a header difference, not as a count.
  const Case cases[] = {
      {"nothing", [](Bytes&) {},
       "the same as 'backup/cat2.dat', which was already converted: the header and all 3 cards "
       "byte for byte, date codes included"},
      {"deleted", [](Bytes& f) { f.clear(); },
       // The lookup's own words, on every system.
       "cannot open 'new/cat2.dat': No such file or directory"},
      {"cut short by a card", [](Bytes& f) { f.resize(f.size() - kNewRecordLength); },
       "card 3 of 3 is missing: the file ends after card 2"},
      {"cut inside a record", [](Bytes& f) { f.resize(f.size() - 10); },
       "is not a whole number of 602-byte records (2398 bytes)"},
      {"cut to nothing", [](Bytes& f) { f.resize(5); },
       "is shorter than one 602-byte record (5 bytes)"},
      {"a date code changed", [](Bytes& f) { putDateCode(f, 3, 261212140520); },
       "card 2 (new record 3): date code 2026-12-12 14:05:20, not 2026-12-12 14:05:12" + from},
      {"a byte of a card", [](Bytes& f) { f[2 * kNewRecordLength + 10 + 376 + 5] ^= 0x01; },
       "card 2 (new record 3): line2 differs" + from},
      {"the header's count", [](Bytes& f) { f[0] = 2; }, "the header (record 1) differs" + from},
      {"an extra card",
       [&](Bytes& f) {
         NewRecordImage extra = recordOf(converted, 4).encode();
         f.insert(f.end(), extra.begin(), extra.end());
       },
       "holds 1 record more than its 3 cards, from record 5 on"},
      {"the old file instead", [](Bytes& f) { f = backupFile(); },
       "is in the old layout, but 'backup/cat2.dat' is already converted: are OLD and NEW the "
       "right way round?"},
  };
  for (const Case& c : cases) {
    Bytes changed = converted;
    c.change(changed);
    // The previous case's file is removed first, so an emptied change means a deleted file.
    std::filesystem::remove(dir.path() / "new/cat2.dat");
    if (!changed.empty()) dir.writeBytes("new/cat2.dat", changed);
    std::vector<FileCheck> checks = compare("backup", "new");
    ASSERT_EQ(checks.size(), 2u) << c.what;
    // cat1 is a plain conversion and must pass in every case.
    EXPECT_TRUE(checks[0].carried) << checks[0].line;
    EXPECT_EQ(checks[1].line, "new/cat2.dat: " + c.line) << c.what;
    EXPECT_EQ(checks[1].carried, c.what == "nothing") << c.what;
  }
}

// Each file is opened once and everything said of it is read through that one open file: a
// backup whose name is given to another file at any moment of the comparison is compared either
// wholly as it was or wholly as the other, and no line counts the one's cards and compares the
// other's.
TEST_F(ConversionCheckTest, ABackupReplacedWhileItIsComparedIsComparedAsOneFile) {
  std::filesystem::create_directories(dir.path() / "new");
  // Two cards counted and one behind them; then two other cards, nothing behind them.
  const Bytes opened =
      oldCategoryFile(2, {oldCard(1, "Mary"), oldCard(1, "Sam"), oldCard(1, "Bob")});
  const Bytes other = oldCategoryFile(2, {oldCard(1, "Ann"), oldCard(1, "Tom")});
  dir.writeBytes("new/cat1.dat", test::realConversion(other, clock));
  // If the opened backup is read throughout, Mary meets Ann and Bob lies behind the count. If the
  // other file is read throughout, Ann and Tom are carried.
  const std::string asOpened =
      "new/cat1.dat: card 1 (new record 2): text1 differs from old record 2; 1 active card lies "
      "behind the header's count of 2: the door does not show it and the conversion does not "
      "carry it";
  const std::string asTheOther = "new/cat1.dat: all 2 cards carried";
  // Directory mode and single-file mode each go through the same replacements.
  for (const auto& [oldPath, newPath] : {std::pair<std::string, std::string>{"backup", "new"},
                                         {"backup/cat1.dat", "new/cat1.dat"}}) {
    // Before the Nth operation on a file the other file takes the backup's name; 0: never.
    int operations = 0;
    // Pass 0 counts the operations a comparison makes. Each later pass renames the other file over
    // the backup before operation n, for n from 1 to that count.
    for (int n = 0; n == 0 || n <= operations; ++n) {
      SCOPED_TRACE(oldPath + ", replaced before operation " + std::to_string(n));
      // Both files are rewritten each pass, as the rename consumes other.dat and replaces the
      // backup.
      dir.writeBytes("backup/cat1.dat", opened);
      dir.writeBytes("other.dat", other);
      int done = 0;
      test::ObservedFileSystem observed(files, [&](const test::FileOperation&) {
        // Windows gives no open file's name to another: there the backup stays as it is.
        std::error_code refused;
        // The rename's error goes into refused and is ignored, so where the rename is refused the
        // pass runs on the unreplaced backup.
        if (++done == n) {
          std::filesystem::rename(dir.path() / "other.dat", dir.path() / "backup/cat1.dat",
                                  refused);
        }
      });
      const std::vector<FileCheck> checks =
          inPosixSpelling(compareConversion(observed, oldPath, newPath));
      if (n == 0) operations = done;
      ASSERT_EQ(checks.size(), 1u);
      // A line mixing counts from one file with cards from the other matches neither and fails.
      EXPECT_TRUE(checks[0].line == asOpened || checks[0].line == asTheOther) << checks[0].line;
      EXPECT_EQ(checks[0].carried, checks[0].line == asTheOther);
    }
  }
}

// Only looking: nothing is created, written, renamed or removed, in either mode.
TEST_F(ConversionCheckTest, OnlyEverReads) {
  std::filesystem::create_directories(dir.path() / "new");
  Bytes backup = backupFile();
  dir.writeBytes("backup/cat1.dat", backup);
  Bytes converted = test::realConversion(backup, clock);
  // Byte 700 lies in record 2 (bytes 602 to 1203), card 1, so the comparison finds a difference.
  converted[700] ^= 1;
  dir.writeBytes("new/cat1.dat", converted);
  test::FaultyFileSystem logged(files);
  compareConversion(logged, "backup", "new");
  compareConversion(logged, "backup/cat1.dat", "new/cat1.dat");
  // A non-empty log keeps the test from passing when no operation was recorded.
  ASSERT_FALSE(logged.log().empty());
  for (const std::string& operation : logged.log()) {
    // An operation's kind is the first word of its log entry.
    std::string kind = operation.substr(0, operation.find(' '));
    EXPECT_TRUE(kind == "open" || kind == "read" || kind == "examine" || kind == "close" ||
                kind == "list")
        << operation;
  }
}

}  // namespace
}  // namespace grt
