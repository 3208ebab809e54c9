/*
 * Tests the scan that reads the headers of cat1.dat to catN.dat before any conversion. It counts
 * each category's active cards from its header and adds them up across categories. It tells an old
 * file from a converted one and refuses files whose length or count cannot be trusted. It gathers
 * every problem into one ScanError, one line each, and asks about a directory only once. Files are
 * written into a temporary working directory, and some tests watch the file operations through
 * ObservedFileSystem.
 */
#include "cards/category_scan.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cards/card_records.h"
#include "platform/errors.h"
#include "support/card_fixtures.h"
#include "support/observed_file_system.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;
using test::oldCategoryFile;

// Same fixture pattern as the conversion tests: a temporary directory that is also the working
// directory.
class CategoryScanTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::WorkingDirectory cwd{dir.path()};
  SystemFileSystem files;
};

// The scan's message, one problem a line.
std::vector<std::string> problemsOf(const ScanError& error) {
  // Splits the error text at each newline, in order; ReportsEveryProblemAtOnce relies on the lines
  // coming in category order.
  std::vector<std::string> lines;
  std::istringstream text(error.what());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// n identical cards, each with status 1.
std::vector<OldCardRecord> activeCards(int n) {
  return std::vector<OldCardRecord>(n, oldCard(1, "card"));
}

// With zero categories the scan opens nothing, and no cat files exist here anyway.
TEST_F(CategoryScanTest, NoCategoriesOpenNoFile) {
  ScanResult result = scanCategories(files, 0);
  EXPECT_TRUE(result.categories.empty());
  EXPECT_EQ(result.totalActive, 0);
}

TEST_F(CategoryScanTest, CountsTheHeadersOfEveryCategory) {
  dir.writeBytes("cat1.dat",
                 oldCategoryFile(2, {oldCard(1, "a"), oldCard(0, "b"), oldCard(1, "c")}));
  dir.writeBytes("cat2.dat", oldCategoryFile(0, {oldCard(1, "uncounted")}));
  dir.writeBytes("cat3.dat", oldCategoryFile(1, {oldCard(2, "x"), oldCard(1, "y")}));
  // Counts come from the headers, not the statuses: cat2 counts 0 although it holds an active
  // card. The total is 2 + 0 + 1 = 3.
  ScanResult result = scanCategories(files, 3);
  ASSERT_EQ(result.categories.size(), 3u);
  EXPECT_EQ(result.categories[0].activeCount, 2);
  EXPECT_EQ(result.categories[1].activeCount, 0);
  EXPECT_EQ(result.categories[2].activeCount, 1);
  EXPECT_EQ(result.categories[2].fileName, "cat3.dat");
  EXPECT_EQ(result.totalActive, 3);
}

// What the replacement needs of a directory itself, that this user may create files in it and that
// it is neither immutable nor append-only, is asked once for all the categories in it; each file's
// own flags are still asked of each file.
TEST_F(CategoryScanTest, AsksTheDirectoryOnceForAllItsCategories) {
  for (int k = 1; k <= 3; ++k) {
    dir.writeBytes(categoryFileName(k), oldCategoryFile(1, activeCards(1)));
  }
  std::vector<test::FileOperation> asked;
  test::ObservedFileSystem observed(files, [&asked](const test::FileOperation& operation) {
    // Only access and flags queries are kept; all other operations pass by unrecorded.
    if (operation.kind == "access" || operation.kind == "flags") asked.push_back(operation);
  });
  ScanResult result = scanCategories(observed, 3);
  EXPECT_EQ(result.categoriesToConvert, 3);
  int ofDirectory = 0;
  int ofFiles = 0;
  for (const test::FileOperation& operation : asked) {
    (operation.name.ends_with(".dat") ? ofFiles : ofDirectory) += 1;
  }
  EXPECT_EQ(ofDirectory, 2) << "once whether files can be created, once its flags";
  EXPECT_EQ(ofFiles, 3);
}

TEST_F(CategoryScanTest, RefusesFilesThatCannotBeConvertedSafely) {
  struct Case {
    const char* what;
    // An empty Bytes cannot stand for an empty file here, so that case uses Bytes{0x00}, which is
    // turned back into no bytes before writing.
    Bytes contents;  // empty: no file at all
    std::string problem;
  };
  Bytes notWhole = oldCategoryFile(1, {oldCard(1, "a")});
  // A header plus one card is 2 × 594 = 1188 bytes; 5 more gives the 1193 named in the message.
  notWhole.resize(notWhole.size() + 5, 0x20);
  const Case cases[] = {
      {"missing", {}, missingCategoryReason()},
      {"empty", Bytes{0x00}, "is shorter than one 594-byte record (0 bytes)"},
      {"short", Bytes(100, 0x20), "is shorter than one 594-byte record (100 bytes)"},
      {"not whole records", notWhole, "is not a whole number of 594-byte records (1193 bytes)"},
      {"negative count", oldCategoryFile(-3, activeCards(2)), "has a negative card count (-3)"},
      {"too few active cards",
       oldCategoryFile(3, {oldCard(1, "a"), oldCard(0, "b"), oldCard(1, "c")}),
       "counts 3 active cards but holds only 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before each case, so the missing case finds no file left over from the one before.
    std::filesystem::remove(dir.path() / "cat1.dat");
    if (!c.contents.empty()) {
      Bytes contents = c.contents == Bytes{0x00} ? Bytes{} : c.contents;
      dir.writeBytes("cat1.dat", contents);
    }
    try {
      scanCategories(files, 1);
      ADD_FAILURE() << "accepted";
    } catch (const ScanError& error) {
      const std::vector<std::string> problems = problemsOf(error);
      ASSERT_EQ(problems.size(), 1u) << error.what();
      EXPECT_NE(problems[0].find("'cat1.dat'"), std::string::npos) << error.what();
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << error.what();
    }
  }
}

TEST_F(CategoryScanTest, ReportsEveryProblemAtOnce) {
  // cat1.dat is never written, so it is missing. cat3.dat is fine, which leaves three problems, in
  // the order 1, 2, 4.
  dir.writeBytes("cat2.dat", oldCategoryFile(-1, {}));
  dir.writeBytes("cat3.dat", oldCategoryFile(1, {oldCard(1, "fine")}));
  dir.writeBytes("cat4.dat", Bytes(10, 0x20));
  try {
    scanCategories(files, 4);
    FAIL() << "accepted";
  } catch (const ScanError& error) {
    const std::vector<std::string> problems = problemsOf(error);
    ASSERT_EQ(problems.size(), 3u) << error.what();
    EXPECT_NE(problems[0].find("cat1.dat"), std::string::npos);
    EXPECT_NE(problems[1].find("cat2.dat"), std::string::npos);
    EXPECT_NE(problems[2].find("cat4.dat"), std::string::npos);
  }
  // The scan creates and removes nothing, even when it fails.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"cat2.dat", "cat3.dat", "cat4.dat"}));
}

TEST_F(CategoryScanTest, RecognisesAConvertedFileAndCountsNoneOfItsCards) {
  NewCardRecord card{1, 261212140510.0, oldCard(1, "done").body};
  dir.writeBytes("cat1.dat", test::convertedCategoryFile({card, card}));
  dir.writeBytes("cat2.dat", test::convertedCategoryFile({}));
  dir.writeBytes("cat3.dat", oldCategoryFile(1, {oldCard(1, "todo")}));
  ScanResult result = scanCategories(files, 3);
  EXPECT_EQ(result.categories[0].layout, CategoryLayout::kConverted);
  // A converted file still reports its count, but its cards are left out of totalActive; only
  // cat3's one card is counted.
  EXPECT_EQ(result.categories[0].activeCount, 2);
  EXPECT_EQ(result.categories[1].layout, CategoryLayout::kConverted);
  EXPECT_EQ(result.categories[2].layout, CategoryLayout::kOld);
  EXPECT_EQ(result.totalActive, 1);
}

// A file whose length is both 301 old records and 297 new ones, built so that either reading is
// whole: the old cards sit at multiples of 594, the new ones, each with a valid date code, at
// multiples of 602. Four old records would write their status into a new card's date code; they
// are left inactive.
Bytes readsBothWays(bool headerLikeConverted) {
  // 301 × 594 = 178794 = 297 × 602, so both readings fill the file exactly.
  Bytes file(301 * kOldRecordLength, 0x20);
  // Writes a 16-bit status low byte first, at a record's start.
  auto put = [&file](std::size_t at, int status) {
    file[at] = static_cast<std::uint8_t>(status & 0xFF);
    file[at + 1] = static_cast<std::uint8_t>(status >> 8);
  };
  for (int r = 2; r <= 297; ++r) {
    const NewRecordImage card = NewCardRecord{1, 900310140509, CardBody::blank()}.encode();
    // Copies the first 10 bytes of an encoded active new card, its status and date code (the body
    // begins at byte 10), to each new record's start.
    std::copy(card.begin(), card.begin() + 10, file.begin() + (r - 1) * kNewRecordLength);
  }
  // 296 fits both readings: new records 2 to 297, and the old records 2 to 301 less the four
  // skipped.
  put(0, 296);
  // Zeroing bytes 2 to 9 makes the header look converted as well.
  if (headerLikeConverted) std::fill(file.begin() + 2, file.begin() + 10, 0);
  for (int r = 2; r <= 301; ++r) {
    // The old statuses are written after the new cards, and these four would land in a date code.
    // For example, old record 76 starts at 75 × 594 = 44550, 2 bytes into new record 75 (74 × 602
    // = 44548). They keep the 0x20 fill and so stay inactive.
    if (r != 76 && r != 151 && r != 226 && r != 301) put((r - 1) * kOldRecordLength, 1);
  }
  return file;
}

TEST_F(CategoryScanTest, NeverTakesAnOldFileForAConvertedOne) {
  // With a blank old header, as the door writes it, the file is simply old.
  dir.writeBytes("cat1.dat", readsBothWays(false));
  ScanResult result = scanCategories(files, 1);
  EXPECT_EQ(result.categories[0].layout, CategoryLayout::kOld);
  // Read as old: the 296 counted cards.
  EXPECT_EQ(result.totalActive, 296);

  // With a header that also looks converted, neither reading can be trusted: refused.
  dir.writeBytes("cat1.dat", readsBothWays(true));
  try {
    scanCategories(files, 1);
    FAIL() << "accepted";
  } catch (const ScanError& error) {
    EXPECT_NE(std::string(error.what()).find("both an old and a converted"), std::string::npos);
  }
}

TEST_F(CategoryScanTest, ANearlyConvertedFileIsNotTakenForOne) {
  NewCardRecord card{1, 261212140510.0, oldCard(1, "done").body};
  Bytes inactive = test::convertedCategoryFile({card, card});
  // Offset 2 × 602 is the status of record 3, the second card, so the count of 2 no longer matches
  // the active cards.
  inactive[2 * kNewRecordLength] = 0;  // the second card no longer active
  Bytes wrongCount = test::convertedCategoryFile({card, card});
  // The header counts 3 while only two cards follow.
  wrongCount[0] = 3;
  for (const Bytes& file : {inactive, wrongCount}) {
    dir.writeBytes("cat1.dat", file);
    EXPECT_THROW(scanCategories(files, 1), ScanError);
  }
}

TEST_F(CategoryScanTest, TotalsPastSixteenBits) {
  // 40000 is past 32767, the largest signed 16-bit value.
  dir.writeBytes("cat1.dat", oldCategoryFile(20000, activeCards(20000)));
  dir.writeBytes("cat2.dat", oldCategoryFile(20000, activeCards(20000)));
  EXPECT_EQ(scanCategories(files, 2).totalActive, 40000);
}

TEST_F(CategoryScanTest, FindsActiveCardsBeyondRecord32767) {
  // With the header this makes 40000 records, and the only active card is the last, far beyond
  // record 32767.
  std::vector<OldCardRecord> cards(39999, oldCard(0, "inactive"));
  cards.back() = oldCard(1, "the last record");
  dir.writeBytes("cat1.dat", oldCategoryFile(1, cards));
  EXPECT_EQ(scanCategories(files, 1).totalActive, 1);
}

}  // namespace
}  // namespace grt
