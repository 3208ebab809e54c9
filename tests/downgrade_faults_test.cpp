// The way back and the upgrade's rerun against files the door and accidents leave: each case runs
// the real program on real files and ends with no card lost, the right exit status and a message
// that says truly what happened, then a clean run where one is needed.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cards/card_records.h"
#include "support/built_programs.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/door_config_text.h"
#include "support/fast_clock.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace grt::test {
namespace {

// Three active new-layout cards whose date codes rise by one from card to card; kFirst and kSecond
// fill Birthday in every case, while kThird appears only in the case of a file door 1.4 has
// changed.
const NewCardRecord kFirst = newCard(1, 900310140509, "first");
const NewCardRecord kSecond = newCard(1, 900310140510, "second");
const NewCardRecord kThird = newCard(1, 900310140511, "third");

// Birthday converted with two cards; Holidays as the case has it.
void writeDatabase(const TempDir& dir, const Bytes& holidays) {
  // The configuration names Birthday first and Holidays second, so their files are cat1.dat and
  // cat2.dat; each case's messages name categories in that order.
  dir.writeText("door.cfg", doorConfigText("Sample BBS", "Since 1993", {"Birthday", "Holidays"}));
  dir.writeBytes("cat1.dat", convertedCategoryFile({kFirst, kSecond}));
  dir.writeBytes("cat2.dat", holidays);
}

// Birthday as the downgrade writes it back.
const Bytes kBirthdayBack = oldCategoryFile(2, {oldCard(1, "first"), oldCard(1, "second")});

// An old file of two cards with a torn last record: 1,806 bytes, three whole new records.
Bytes tornOldFile() {
  Bytes file = oldCategoryFile(2, {oldCard(1, "a"), oldCard(1, "b")});
  // The 24 bytes are the difference between 3 × 602 and 3 × 594, so the file no longer splits into
  // 594-byte records but does split into three 602-byte ones, and it is that reading whose header
  // fails the date-code check.
  file.resize(file.size() + 24, 'x');
  return file;
}

// One run of one program over one prepared directory. An empty errors string means standard error
// must stay empty, since it is compared whole. The shown texts are searched for one by one, in no
// order. The direction defaults to the downgrade and the exit code to 0.
struct FaultCase {
  std::string name{};
  std::function<void(const TempDir&)> setUp{};
  Direction direction = Direction::kDowngrade;
  int exitCode = 0;
  std::string errors{};              // the whole of standard error
  std::vector<std::string> shown{};  // texts that must appear on standard output
  // Checks the directory after the run; when empty, nothing at all may have changed.
  std::function<void(const TempDir&, const DirectoryState& before)> check{};
  // For a refusal: mends the database as the message asks; a run then finishes.
  std::function<void(const TempDir&)> mend{};
};

// The environment is assigned rather than extended, so it holds only the fast-clock settings at
// speed 50 and the locale. Input and output are pipes, so the case answers the prompt by writing
// to standard input rather than by typing.
PtyProgram program(const TempDir& dir, Direction direction) {
  PtyProgram p;
  p.path = conversionProgram(direction);
  p.arguments = {"door.cfg"};
  p.workingDirectory = dir.path().string();
  p.streams = Streams::pipes;
  p.environment = fastClockEnvironment(50);
  p.environment.push_back("LC_ALL=C");
  return p;
}

std::vector<FaultCase> faultCases() {
  return {
      {.name = "a torn old file is refused, not emptied",
       .setUp = [](const TempDir& dir) { writeDatabase(dir, tornOldFile()); },
       .exitCode = 1,
       .errors = "grtbook-downgrade: 'cat2.dat' has a header (record 1) whose date code is not "
                 "eight zero bytes\n",
       .mend =
           [](const TempDir& dir) {
             // Cuts the 24 stray bytes again, leaving the two-card old file that the rerun skips
             // as already old while it converts Birthday, as the last check of the test expects.
             Bytes file = dir.readBytes("cat2.dat");
             file.resize(file.size() - 24);
             dir.writeBytes("cat2.dat", file);
           }},
      {.name = "the upgrade names both readings of a torn old file",
       .setUp = [](const TempDir& dir) { writeDatabase(dir, tornOldFile()); },
       .direction = Direction::kUpgrade,
       .exitCode = 1,
       .errors = "grtbook-upgrade: 'cat2.dat' is not a whole number of 594-byte records (1806 "
                 "bytes); read as 602-byte records, it has a header (record 1) whose date code "
                 "is not eight zero bytes\n"},
      {.name = "an old file counting more cards than it holds is refused",
       .setUp =
           [](const TempDir& dir) {
             // 301 records of 594 bytes make 178,794 bytes, which is also exactly 297 records of
             // 602 bytes, so both readings apply and the message must name both.
             Bytes file = oldCategoryFile(3, std::vector<OldCardRecord>(300, oldCard(0, "x")));
             // Writes 1 into the first byte of the record after the header, making just that card
             // active, so the header's count of 3 exceeds the one active card the file holds.
             file[kOldRecordLength] = 1;
             writeDatabase(dir, file);
           },
       .exitCode = 1,
       .errors = "grtbook-downgrade: 'cat2.dat' read as 602-byte records, it has a header "
                 "(record 1) whose date code is not eight zero bytes; read as 594-byte records, "
                 "it counts 3 active cards but holds only 1\n"},
      {.name = "a valid old file of 301 records is skipped, the rest converted back",
       .setUp =
           [](const TempDir& dir) {
             // The same 178,794-byte length that also splits into 602-byte records, but here the
             // header counts 300 and all 300 cards are active. The old reading is valid, so the
             // file must be skipped and not taken for the new layout.
             writeDatabase(dir,
                           oldCategoryFile(300, std::vector<OldCardRecord>(300, oldCard(1, "x"))));
           },
       .shown = {"To convert back: 2 cards in 1 category", "Converting Birthday",
                 "Skipping Holidays (already in the old layout)",
                 "Done: 1 category converted back"},
       .check =
           [](const TempDir& dir, const DirectoryState& before) {
             EXPECT_EQ(dir.readBytes("cat1.dat"), kBirthdayBack);
             EXPECT_EQ(dir.readBytes("cat2.dat"), before.at("cat2.dat").bytes);
           }},
      {.name = "a file door 1.4 has changed carries the cards the door shows",
       .setUp =
           [](const TempDir& dir) {
             // The header counts 2. The deleted card is dropped, and the active card behind the
             // count is left out as the door leaves it, so only first and third come back.
             writeDatabase(dir, newCategoryFile(2, {kFirst, newCard(0, 900310140512, "deleted"),
                                                    kThird, newCard(1, 900310140513, "behind")}));
           },
       .shown = {"To convert back: 4 cards in 2 categories", "Done: 2 categories converted back"},
       .check =
           [](const TempDir& dir, const DirectoryState&) {
             EXPECT_EQ(dir.readBytes("cat1.dat"), kBirthdayBack);
             EXPECT_EQ(dir.readBytes("cat2.dat"),
                       oldCategoryFile(2, {oldCard(1, "first"), oldCard(1, "third")}));
           }},
      {.name = "a full category with a card behind its count keeps its count",
       .setUp =
           [](const TempDir& dir) {
             // The count is the largest a 16-bit status holds. The extra card behind it must not
             // raise the count, and it is absent from the result: 32,768 records are the header
             // plus 32,767 copies of kFirst.
             std::vector<NewCardRecord> cards(32767, kFirst);
             cards.push_back(newCard(1, 900310140513, "behind"));
             writeDatabase(dir, newCategoryFile(32767, cards));
           },
       .shown = {"To convert back: 32,769 cards in 2 categories"},
       .check =
           [](const TempDir& dir, const DirectoryState&) {
             const Bytes back = dir.readBytes("cat2.dat");
             ASSERT_EQ(back.size(), 32768u * kOldRecordLength);
             EXPECT_EQ(oldRecords(back).front().status, 32767);
             EXPECT_EQ(oldRecords(back).back().body.bytes, oldCard(1, "first").body.bytes);
           }},
      {.name = "a category linked to another's file is counted and converted once",
       .setUp =
           [](const TempDir& dir) {
             // Holidays' file becomes a symbolic link to Birthday's, so one file stands behind
             // both names. It is converted under Birthday, and by the time Holidays is reached it
             // already reads as old.
             writeDatabase(dir, {});
             std::filesystem::remove(dir.path() / "cat2.dat");
             std::filesystem::create_symlink("cat1.dat", dir.path() / "cat2.dat");
           },
       .shown = {"To convert back: 2 cards in 1 category", "Converting Birthday",
                 "Skipping Holidays (already in the old layout)",
                 "Done: 1 category converted back"},
       .check =
           [](const TempDir& dir, const DirectoryState& before) {
             EXPECT_EQ(dir.readBytes("cat1.dat"), kBirthdayBack);
             // Compares the directory entry of the link itself, so the check holds only if
             // cat2.dat is still the same link after the run.
             EXPECT_EQ(readDirectoryState(dir.path()).at("cat2.dat"), before.at("cat2.dat"));
           }},
      {.name = "a category hard-linked to another's file is a name of its own, converted too",
       .setUp =
           [](const TempDir& dir) {
             // A hard link shares the bytes without being a link entry, so each name counts its
             // two cards (4 in all) and each is converted back.
             writeDatabase(dir, {});
             std::filesystem::remove(dir.path() / "cat2.dat");
             std::filesystem::create_hard_link(dir.path() / "cat1.dat", dir.path() / "cat2.dat");
           },
       .shown = {"To convert back: 4 cards in 2 categories", "Done: 2 categories converted back"},
       .check =
           [](const TempDir& dir, const DirectoryState&) {
             EXPECT_EQ(dir.readBytes("cat1.dat"), kBirthdayBack);
             EXPECT_EQ(dir.readBytes("cat2.dat"), kBirthdayBack);
           }},
      {.name = "the upgrade leaves a file door 1.4 has changed, saying it is converted",
       .setUp =
           [](const TempDir& dir) {
             // Holidays starts as a one-card old file and Birthday as a new-layout file whose
             // deleted card comes first. The upgrade must skip Birthday unchanged and convert
             // Holidays to a header and one card.
             writeDatabase(dir, oldCategoryFile(1, {oldCard(1, "old")}));
             dir.writeBytes("cat1.dat",
                            // Codes of 2025: those of the 1990s would be named as passed over.
                            newCategoryFile(1, {newCard(0, 250310140512, "deleted"),
                                                newCard(1, 250310140509, "first")}));
           },
       .direction = Direction::kUpgrade,
       .shown = {"Skipping Birthday (already converted)", "Converting Holidays"},
       .check =
           [](const TempDir& dir, const DirectoryState& before) {
             EXPECT_EQ(dir.readBytes("cat1.dat"), before.at("cat1.dat").bytes);
             EXPECT_EQ(newRecords(dir.readBytes("cat2.dat")).size(), 2u);
           }},
  };
}

// Each case runs in its own temporary directory. The state read before the run is what the checks
// compare against, and a case without a check must leave every file as it was.
TEST(DowngradeFaults, EachCaseEndsWithNoCardLostAndATrueMessage) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  for (const FaultCase& c : faultCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.setUp(dir);
    const DirectoryState before = readDirectoryState(dir.path());

    PtyRunner run(program(dir, c.direction));
    // Answers the prompt with P and then ends the input, so that a program which wanted more input
    // would end rather than hang. The hang itself is reported by the assertion below.
    run.sendInput("P");
    run.closeInput();
    const std::optional<ExitStatus> status = run.waitForExit();
    ASSERT_TRUE(status.has_value()) << "the program hangs";
    EXPECT_EQ(status->exitCode, c.exitCode) << status->describe() << "\n" << run.errorOutput();
    EXPECT_EQ(run.errorOutput(), c.errors);
    for (const std::string& text : c.shown) {
      EXPECT_NE(run.output().find(text), std::string::npos) << text << "\n" << run.output();
    }
    if (c.check) {
      c.check(dir, before);
    } else {
      EXPECT_EQ(differences(before, readDirectoryState(dir.path())), "");
    }
    // No case may leave the temporary file behind, whether the run was refused or finished.
    EXPECT_FALSE(dir.exists("grtbook.tmp"));
    // After a refusal, mending the file as the message asks must let a second run of the same
    // program end with status 0 and Birthday back in the old layout.
    if (c.mend) {
      c.mend(dir);
      PtyRunner again(program(dir, c.direction));
      again.sendInput("P");
      again.closeInput();
      const std::optional<ExitStatus> status = again.waitForExit();
      ASSERT_TRUE(status.has_value()) << "the program hangs";
      EXPECT_EQ(status->exitCode, 0) << again.errorOutput();
      EXPECT_EQ(dir.readBytes("cat1.dat"), kBirthdayBack);
    }
  }
}

}  // namespace
}  // namespace grt::test
