// grtbook-inspect, run as the operator runs it, on category files in every state it may meet:
// what it prints for each, its exit status, and that it leaves every file as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "inspect/card_inspection.h"
#include "program_version.h"
#include "support/built_programs.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/fake_clock.h"
#include "support/new_layout_cases.h"
#include "support/pty_runner.h"
#include "support/real_conversion.h"
#include "support/temp_dir.h"

namespace grt::test {
namespace {

// Runs the built inspector in a temporary directory on category files written by the fixtures, and
// checks its standard output line by line, its error output and its exit status. The first group
// of tests covers the default one-line summary of each file, the per-record listing with --cards,
// help and version, text display and line breaking in a terminal. Most tests go through
// runInspector, which reads the inspector's output through pipes. The compare tests build a backup
// and its real conversion with BackupAndConversion and run --compare in either order. Several
// tests also confirm that the inspected files and directories are byte for byte as they were.
struct InspectorRun {
  ExitStatus status;
  // Output split at each newline with the newline dropped, so a trailing newline adds no empty
  // entry but a blank line in the output stays as an empty string.
  std::vector<std::string> lines;  // standard output
  std::string errors;
};

// Runs the inspector on the given arguments with the directory as its working directory, so
// relative names resolve inside it. The locale defaults to a UTF-8 one; the code page test passes
// "C" to see the ASCII fallback.
InspectorRun runInspector(const TempDir& dir, const std::vector<std::string>& files,
                          const std::string& locale = "C.UTF-8") {
  // Streams::pipes keeps output off a terminal, so every message stays on one line; the test that
  // sets columns runs without it to see lines broken.
  PtyRunner runner(PtyProgram{
      inspectProgram(), files, dir.path().string(), {"LC_ALL=" + locale}, Streams::pipes});
  std::optional<ExitStatus> status = runner.waitForExit();
  // Throws rather than returning a made-up status, so a hung or lost run fails the test instead of
  // being compared as empty output.
  if (!status) throw std::runtime_error("grtbook-inspect did not finish");
  // Error output stays one string, since the tests match it whole or search it for a phrase.
  InspectorRun run{*status, {}, runner.errorOutput()};
  std::istringstream out(runner.output());
  for (std::string line; std::getline(out, line);) run.lines.push_back(line);
  return run;
}

// Active new-layout record whose body is the one the fixtures build for an old card with the same
// text, so both layouts carry identical text for a given string. The three-argument test::newCard
// used for an inactive record is the fixtures' own, not this helper.
NewCardRecord newCard(double dateCode, const std::string& text) {
  return NewCardRecord{kActiveStatus, dateCode, oldCard(kActiveStatus, text).body};
}

// Pads to the 20 characters the expected listings show between the bars around text1, counted in
// source bytes. "Gone" gets 16 spaces. The text must not be longer than 20 bytes.
std::string padded(const std::string& text) { return text + std::string(20 - text.size(), ' '); }

// A file in each state the inspector meets: old, converted, invalid, old with active cards behind
// its header's count, and missing.
const std::vector<std::string> kFileInEachState{"cat1.dat", "cat2.dat", "cat3.dat", "cat4.dat",
                                                "cat9.dat"};

// cat9.dat is never written, so it stands for the missing file. cat1 holds one inactive and one
// active card under a count of 1. cat3 has a negative count. cat4 holds three active cards under a
// count of 1, leaving 2 behind it.
void writeFileInEachState(const TempDir& dir) {
  dir.writeBytes("cat1.dat", oldCategoryFile(1, {oldCard(0, "Gone"), oldCard(1, "Mary Jones")}));
  dir.writeBytes("cat2.dat", convertedCategoryFile(
                                 {newCard(261212140510, "Sam"), newCard(261212140511, "Bob")}));
  dir.writeBytes("cat3.dat", oldCategoryFile(-1, {oldCard(1, "Negative")}));
  dir.writeBytes("cat4.dat", oldCategoryFile(1, {oldCard(1, "Shown"), oldCard(1, "Hidden"),
                                                 oldCard(1, "Too")}));
}

const std::string kBehindTheCount =
    "2 active cards lie behind the header's count of 1: the door does not show them and the "
    "conversion does not carry them";

TEST(InspectTest, SumsUpEachFileInOneLineAndFailsWhenOneIsInvalidOrMissing) {
  TempDir dir;
  writeFileInEachState(dir);
  std::vector<Bytes> before;
  // Only the four files that exist are saved; cat9.dat has no bytes to compare.
  for (int k = 1; k <= 4; ++k) before.push_back(dir.readBytes(kFileInEachState[k - 1]));
  // The directory listing is kept as well, so the run is also shown to create no file, such as a
  // backup or a temporary file.
  std::vector<std::string> entries = dir.entries();

  InspectorRun run = runInspector(dir, kFileInEachState);

  // Exit status 1 comes from cat3 being invalid and cat9 unreadable; the valid files alone give 0,
  // as the next tests show.
  EXPECT_EQ(run.status.exitCode, 1) << run.status.describe();
  std::vector<std::string> expected{
      "cat1.dat: old layout, header count 1, 2 cards (1 active)",
      "cat2.dat: converted layout, header count 2, 2 cards (2 active)",
      "cat3.dat: invalid: has a negative card count (-1); header count -1, 1 card (1 active)",
      "cat4.dat: old layout, header count 1, 3 cards (3 active); " + kBehindTheCount,
      "cat9.dat: unreadable: cannot open 'cat9.dat': No such file or directory",
      // Only the valid old-layout files are ones the converter would convert, as they count.
      "2 active cards in 2 categories: converting them takes about 2 seconds, or with --backdate "
      "about as long as copying the files",
  };
  // Estimate worked: only cat1 and cat4 count, and each contributes its header count of 1, giving
  // 2 cards in 2 categories. cat4's records behind the count are left out, cat2 is already
  // converted and cat3 is invalid.
  EXPECT_EQ(run.lines, expected);
  // Reading after the run proves the inspection left every file as it was.
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(dir.readBytes(kFileInEachState[k - 1]), before[k - 1]);
  EXPECT_EQ(dir.entries(), entries);
}

// With --cards each file gets a heading, its count and every record, then a blank line. Record
// numbering starts at 2 because record 1 is the header. Invalid files are still listed, and the
// estimate is unchanged.
TEST(InspectTest, ListsEveryRecordWithCards) {
  TempDir dir;
  writeFileInEachState(dir);
  std::vector<std::string> arguments{"--cards"};
  arguments.insert(arguments.end(), kFileInEachState.begin(), kFileInEachState.end());

  InspectorRun run = runInspector(dir, arguments);

  EXPECT_EQ(run.status.exitCode, 1) << run.status.describe();
  std::vector<std::string> expected{
      "cat1.dat: old layout (594-byte records)",
      "  header count: 1",
      "  record 2: status 0 (inactive), text1 |" + padded("Gone") + "|",
      "  record 3: status 1 (active), text1 |" + padded("Mary Jones") + "|",
      "",
      "cat2.dat: converted layout (602-byte records)",
      "  header count: 2",
      "  record 2: status 1 (active), 2026-12-12 14:05:10, text1 |" + padded("Sam") + "|",
      "  record 3: status 1 (active), 2026-12-12 14:05:11, text1 |" + padded("Bob") + "|",
      "",
      "cat3.dat: invalid: has a negative card count (-1)",
      "  header count: -1",
      "  record 2: status 1 (active), text1 |" + padded("Negative") + "|",
      "",
      "cat4.dat: old layout (594-byte records)",
      "  " + kBehindTheCount,
      "  header count: 1",
      "  record 2: status 1 (active), text1 |" + padded("Shown") + "|",
      "  record 3: status 1 (active), text1 |" + padded("Hidden") + "|",
      "  record 4: status 1 (active), text1 |" + padded("Too") + "|",
      "",
      "cat9.dat: unreadable: cannot open 'cat9.dat': No such file or directory",
      "",
      "2 active cards in 2 categories: converting them takes about 2 seconds, or with --backdate "
      "about as long as copying the files",
  };
  EXPECT_EQ(run.lines, expected);
}

// An empty old-layout file still counts as a category, with 0 cards to convert.
TEST(InspectTest, ExitsZeroWhenEveryFileIsValid) {
  TempDir dir;
  dir.writeBytes("cat1.dat", oldCategoryFile(0, {}));
  dir.writeBytes("cat2.dat", convertedCategoryFile({newCard(105093000, "Early")}));

  InspectorRun run = runInspector(dir, {"--cards", "cat1.dat", "cat2.dat"});

  EXPECT_EQ(run.status.exitCode, 0) << run.status.describe() << run.errors;
  // Eight lines: cat1's heading, its count and a blank line; cat2's heading, count, one record and
  // a blank line; then the estimate.
  ASSERT_EQ(run.lines.size(), 8u);
  EXPECT_EQ(run.lines[5],
            "  record 2: status 1 (active), 2000-01-05 09:30:00, text1 |" + padded("Early") + "|");
  EXPECT_EQ(run.lines[7], "0 active cards in 1 category: converting them takes under a second");
}

// --help and --version are options only as the sole argument. A file actually named --help is read
// as a file when reached as ./--help, or when --help is one of several arguments.
TEST(InspectTest, HelpAndVersionAloneAnswerAndAnythingElseIsAFile) {
  TempDir dir;
  dir.writeBytes("--help", oldCategoryFile(0, {}));

  InspectorRun help = runInspector(dir, {"--help"});
  EXPECT_EQ(help.status.describe(), "exit code 0");
  ASSERT_FALSE(help.lines.empty());
  EXPECT_EQ(help.lines.front(), "Usage: grtbook-inspect [--cards] FILE...");
  EXPECT_EQ(help.lines.back(), "Full documentation: man grtbook-inspect");
  EXPECT_EQ(help.errors, "");

  InspectorRun version = runInspector(dir, {"--version"});
  EXPECT_EQ(version.status.describe(), "exit code 0");
  // Version output is five lines; only its first and third lines are pinned here.
  ASSERT_EQ(version.lines.size(), 5u);
  EXPECT_EQ(version.lines[0], "grtbook-inspect (grtbook-upgrade) " + std::string(kProgramVersion));
  EXPECT_EQ(version.lines[2], "License MIT: <https://opensource.org/licenses/MIT>.");

  // The file named --help, reached by its path or beside another file.
  for (const std::vector<std::string>& files :
       {std::vector<std::string>{"./--help"}, std::vector<std::string>{"--help", "--help"}}) {
    // Both forms must read the file and succeed; a help answer would not start with the file's
    // name.
    InspectorRun run = runInspector(dir, files);
    EXPECT_EQ(run.status.describe(), "exit code 0") << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(),
              files.front() + ": old layout, header count 0, 0 cards (0 active)");
  }
}

TEST(InspectTest, ShowsTheScansReasonForAFileItRefuses) {
  TempDir dir;
  // Header plus one card is 2 × 594 = 1188 bytes; 10 trailing spaces make 1198, which is not a
  // whole number of records.
  Bytes ragged = oldCategoryFile(0, {oldCard(1, "A")});
  ragged.resize(ragged.size() + 10, 0x20);
  dir.writeBytes("cat1.dat", ragged);
  // Header says 3 active cards, but only one of the two cards is active; both the length check and
  // the count check are the scans' reasons shown after "invalid:".
  dir.writeBytes("cat2.dat", oldCategoryFile(3, {oldCard(1, "A"), oldCard(0, "B")}));

  InspectorRun run = runInspector(dir, {"cat1.dat", "cat2.dat"});

  EXPECT_EQ(run.status.exitCode, 1);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines, (std::vector<std::string>{
                           "cat1.dat: invalid: is not a whole number of 594-byte records "
                           "(1198 bytes); header count 0, 1 card (1 active)",
                           "cat2.dat: invalid: counts 3 active cards but holds only 1; "
                           "header count 3, 2 cards (1 active)"}));
}

// The shared table of files in and out of the new layout, as the inspector reports them: the
// layout the scans find, records door 1.4 made inactive and cards behind the count named, or the
// scans' own reason.
TEST(InspectTest, JudgesEveryFileOfTheLayoutTableAsTheScansDo) {
  // Each case in the shared table is written as file1.dat, file2.dat and so on, in order, so
  // output line i belongs to case i.
  TempDir dir;
  const std::vector<NewLayoutCase> cases = newLayoutCases();
  std::vector<std::string> names;
  std::vector<std::string> valid;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    names.push_back("file" + std::to_string(i + 1) + ".dat");
    dir.writeBytes(names.back(), cases[i].file);
    // Cases the scans accept with some layout are collected for a second run that must exit 0.
    if (cases[i].layout != NewLayoutCase::Layout::kNone) valid.push_back(names.back());
  }

  InspectorRun run = runInspector(dir, names);
  EXPECT_EQ(run.status.exitCode, 1) << run.status.describe();
  // At least one line per file; an estimate line may follow them.
  ASSERT_GE(run.lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const NewLayoutCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string& line = run.lines[i];
    std::string start = names[i] + ": ";
    switch (c.layout) {
      case NewLayoutCase::Layout::kNone:
        // The counts follow the reason, after a semicolon, as far as the file shows them.
        start += "invalid: " + c.upgradeProblem;
        // An invalid line is the reason alone, or the reason followed by "; " and whatever counts
        // the file yields.
        EXPECT_TRUE(line == start || line.starts_with(start + "; ")) << line;
        break;
      case NewLayoutCase::Layout::kOld:
        start += "old layout, ";
        break;
      case NewLayoutCase::Layout::kNew:
        // A new-layout file is reported as converted or as the door's own layout, as the case
        // records it.
        start += c.asConverted ? "converted layout, " : "door 1.4 layout, ";
        break;
    }
    EXPECT_TRUE(line.starts_with(start)) << line;
    // The note about inactive records appears exactly when the case has any.
    EXPECT_EQ(line.find("made inactive by the door") != std::string::npos, c.inactiveRecords > 0)
        << line;
    // Both verb forms are accepted, since one card takes "lies" and several take "lie".
    EXPECT_EQ(line.find("lie behind the header's count") != std::string::npos ||
                  line.find("lies behind the header's count") != std::string::npos,
              c.uncountedCards > 0)
        << line;
  }

  // Only invalid files made the first run fail; the valid ones alone pass.
  InspectorRun validOnly = runInspector(dir, valid);
  EXPECT_EQ(validOnly.status.exitCode, 0) << validOnly.status.describe();
}

// A file door 1.4 has changed since its conversion: its layout is the door's, and the record it
// made inactive is named and listed as such.
TEST(InspectTest, NamesAFileDoor14HasChangedAndItsInactiveRecords) {
  TempDir dir;
  // Header count 2 with the middle record inactive: the file is valid, and the summary names the
  // one inactive record.
  dir.writeBytes("cat1.dat", newCategoryFile(2, {newCard(261212140510, "Kept"),
                                                 test::newCard(0, 261212140511, "Deleted"),
                                                 newCard(261212140512, "Kept too")}));
  InspectorRun summary = runInspector(dir, {"cat1.dat"});
  EXPECT_EQ(summary.status.exitCode, 0) << summary.status.describe();
  // No estimate line follows, since there is no old-layout file to convert.
  EXPECT_EQ(summary.lines,
            (std::vector<std::string>{"cat1.dat: door 1.4 layout, header count 2, 3 cards (2 "
                                      "active); 1 record made inactive by the door, which "
                                      "grtbook-downgrade drops"}));

  InspectorRun cards = runInspector(dir, {"--cards", "cat1.dat"});
  EXPECT_EQ(cards.status.exitCode, 0) << cards.status.describe();
  EXPECT_EQ(
      cards.lines,
      (std::vector<std::string>{
          "cat1.dat: door 1.4 layout (602-byte records)",
          "  1 record made inactive by the door, which grtbook-downgrade drops",
          "  header count: 2",
          "  record 2: status 1 (active), 2026-12-12 14:05:10, text1 |" + padded("Kept") + "|",
          "  record 3: status 0 (inactive), 2026-12-12 14:05:11, text1 |" + padded("Deleted") + "|",
          "  record 4: status 1 (active), 2026-12-12 14:05:12, text1 |" + padded("Kept too") +
              "|"}));
}

// Card text is code page 437: shown as its glyphs in a UTF-8 locale, as ASCII stand-ins in any
// other, and a control byte in it never reaches the terminal as one.
TEST(InspectTest, ShowsCardTextThroughCodePage437WithoutControlBytes) {
  TempDir dir;
  // Ten bytes of card text: a code page byte above ASCII, an escape sequence and a bell. Each
  // shows as one character, so ten spaces pad it to 20.
  dir.writeBytes("cat1.dat", oldCategoryFile(1, {oldCard(1, "Caf\x82 \x1b[2J\a")}));

  struct Case {
    std::string locale;
    std::string text;
  };
  // The UTF-8 locale shows glyphs and the C locale shows '?' for each byte that has no ASCII form.
  for (const Case& c : {Case{"C.UTF-8", "Café ←[2J•"}, Case{"C", "Caf? ?[2J?"}}) {
    InspectorRun run = runInspector(dir, {"--cards", "cat1.dat"}, c.locale);
    // Heading, header count, the record, the blank line and the estimate.
    ASSERT_EQ(run.lines.size(), 5u) << c.locale;
    EXPECT_EQ(run.lines[2],
              "  record 2: status 1 (active), text1 |" + c.text + std::string(10, ' ') + "|")
        << c.locale;
    for (const std::string& line : run.lines) {
      // Casting to unsigned char lets the UTF-8 bytes of the glyphs, which are 0x80 or above,
      // pass, while any raw control byte below 0x20 fails.
      for (char ch : line) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.locale;
    }
  }
}

// The estimate counts what the converter would stamp: the cards the headers of the valid
// old-layout files count, not their records, and nothing of converted or invalid files. However
// many cards there are, each file takes one line, and the estimate is the last.
TEST(InspectTest, EndsWithTheCardsToConvertAndHowLongThatTakes) {
  TempDir dir;
  // 1300 active cards under a header count of 1234 leave 66 behind the count. The summary prints
  // numbers with thousands separators.
  std::vector<OldCardRecord> many(1300, oldCard(1, "Card"));
  dir.writeBytes("cat1.dat", oldCategoryFile(1234, many));
  // An upper-case name is inspected like any other.
  dir.writeBytes("CAT2.DAT", oldCategoryFile(1, {oldCard(0, "Gone"), oldCard(1, "Kept")}));
  dir.writeBytes("cat3.dat", convertedCategoryFile({newCard(261212140510, "Done")}));
  dir.writeBytes("cat4.dat", oldCategoryFile(5, {oldCard(1, "Short")}));

  InspectorRun run = runInspector(dir, {"cat1.dat", "CAT2.DAT", "cat3.dat", "cat4.dat"});

  EXPECT_EQ(run.status.exitCode, 1);
  // Estimate worked: 1234 from cat1 plus 1 from CAT2.DAT is 1235 cards in 2 categories. The
  // expected times match about a second per card: 1235 seconds is about 21 minutes, and 2 cards
  // earlier gave about 2 seconds.
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{
                "cat1.dat: old layout, header count 1,234, 1,300 cards (1,300 active); 66 active "
                "cards lie behind the header's count of 1,234: the door does not show them and "
                "the conversion does not carry them",
                "CAT2.DAT: old layout, header count 1, 2 cards (1 active)",
                "cat3.dat: converted layout, header count 1, 1 card (1 active)",
                "cat4.dat: invalid: counts 5 active cards but holds only 1; header count 5, 1 card "
                "(1 active)",
                "1,235 active cards in 2 categories: converting them takes about 21 minutes, or "
                "with --backdate about as long as copying the files"}));
}

// In a terminal the lines are broken between words, each a column narrower than the window, as a
// console would not break them; into a pipe (the tests above) each stays whole.
TEST(InspectTest, BreaksItsLinesBetweenWordsToFitTheTerminal) {
  TempDir dir;
  // Two active cards under a count of 2, so the estimate is the 2-card one below; the missing
  // file's long name makes the error line longer than both widths.
  dir.writeBytes("cat1.dat", oldCategoryFile(2, {oldCard(1, "Mary"), oldCard(1, "Sam")}));
  const std::string missing = "a-card-file-with-a-long-name-here.dat";
  const std::string estimate =
      "2 active cards in 1 category: converting them takes about 2 seconds, or with --backdate "
      "about as long as copying the files";
  const std::string error =
      missing + ": unreadable: cannot open '" + missing + "': No such file or directory";
  for (const int columns : {80, 50}) {
    // Without Streams::pipes the output goes to a terminal of the given width, which is what makes
    // the inspector break its lines.
    PtyRunner runner(PtyProgram{.path = inspectProgram(),
                                .arguments = {"cat1.dat", missing},
                                .workingDirectory = dir.path().string(),
                                .environment = {"LC_ALL=C.UTF-8"},
                                .columns = columns});
    ASSERT_TRUE(runner.waitForExit());
    std::string output = runner.output();
    // Carriage returns that the terminal adds to each line ending are removed before lines are
    // measured.
    std::erase(output, '\r');
    std::istringstream lines(output);
    std::string joinedLines;
    for (std::string line; std::getline(lines, line);) {
      // Every line must be at least one column narrower than the window, so no line fills the last
      // column.
      EXPECT_LT(static_cast<int>(line.size()), columns) << line;
      // Rejoining with single spaces gives back each whole message only if every break fell
      // between words.
      joinedLines += (joinedLines.empty() ? "" : " ") + line;
    }
    EXPECT_NE(joinedLines.find(estimate), std::string::npos) << output;
    EXPECT_NE(joinedLines.find(error), std::string::npos) << output;
    // A break inside the option's leading hyphens would keep both messages but split --backdate.
    EXPECT_EQ(output.find("-\n-backdate"), std::string::npos) << output;
  }
}

TEST(InspectTest, ShowsNoSummaryWithoutAnOldLayoutFile) {
  TempDir dir;
  dir.writeBytes("cat1.dat", convertedCategoryFile({newCard(261212140510, "Done")}));
  // cat2.dat is missing and cat1.dat is converted, so nothing is in the old layout to convert.
  InspectorRun run = runInspector(dir, {"cat1.dat", "cat2.dat"});
  ASSERT_FALSE(run.lines.empty());
  // The unreadable line is last: no estimate follows when no valid old-layout file is given.
  EXPECT_EQ(run.lines.back(),
            "cat2.dat: unreadable: cannot open 'cat2.dat': No such file or directory");
}

// A backup and the converter's own output for it, in two directories as an operator keeps them,
// with the names a DOS machine gives.
struct BackupAndConversion {
  // The TempDir member is built before this body runs, even though it is declared below. Both
  // files go through the real conversion with one fake clock, and the first holds an inactive card
  // between two active ones.
  BackupAndConversion() {
    std::filesystem::create_directories(dir.path() / "backup");
    std::filesystem::create_directories(dir.path() / "door");
    FakeClock clock{2026, 12, 12, 14, 5, 9};
    Bytes first = oldCategoryFile(2, {oldCard(1, "Mary"), oldCard(0, "Gone"), oldCard(1, "Sam")});
    Bytes second = oldCategoryFile(1, {oldCard(1, "Bob")});
    dir.writeBytes("backup/CAT1.DAT", first);
    dir.writeBytes("backup/CAT2.DAT", second);
    dir.writeBytes("door/CAT1.DAT", realConversion(first, clock));
    dir.writeBytes("door/CAT2.DAT", realConversion(second, clock));
  }
  // Owns the directory, so both trees go away with the fixture.
  TempDir dir;
};

TEST(InspectCompareTest, ExitsZeroForABackupAndItsConversion) {
  BackupAndConversion files;
  // Both trees are snapshotted so the comparison is shown to write to neither.
  DirectoryState before = readDirectoryState(files.dir.path() / "door");
  DirectoryState backupBefore = readDirectoryState(files.dir.path() / "backup");

  InspectorRun directories = runInspector(files.dir, {"--compare", "backup", "door"});
  EXPECT_EQ(directories.status.exitCode, 0) << directories.errors;
  // "All 2 cards" for CAT1.DAT: its inactive card is not counted as carried. The single card of
  // CAT2.DAT gets its own wording.
  EXPECT_EQ(directories.lines, (std::vector<std::string>{"door/CAT1.DAT: all 2 cards carried",
                                                         "door/CAT2.DAT: its 1 card carried"}));

  // Two file names compare just that pair, reported by the new file's name.
  InspectorRun single = runInspector(files.dir, {"--compare", "backup/CAT1.DAT", "door/CAT1.DAT"});
  EXPECT_EQ(single.status.exitCode, 0) << single.errors;
  EXPECT_EQ(single.lines, std::vector<std::string>{"door/CAT1.DAT: all 2 cards carried"});

  EXPECT_EQ(differences(before, readDirectoryState(files.dir.path() / "door")), "");
  EXPECT_EQ(differences(backupBefore, readDirectoryState(files.dir.path() / "backup")), "");
}

TEST(InspectCompareTest, ExitsOneAndNamesTheFileCardAndFieldOfAChangedByte) {
  BackupAndConversion files;
  Bytes changed = files.dir.readBytes("door/CAT2.DAT");
  // Skipping one record length puts the byte in record 2, which holds card 1; XOR with 0x20
  // changes that one byte.
  changed[kNewRecordLength + 10 + 304 + 3] ^= 0x20;  // card 1, line1
  files.dir.writeBytes("door/CAT2.DAT", changed);

  // Directories and a single pair must name the same card, record and field.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--compare", "backup", "door"},
        std::vector<std::string>{"--compare", "backup/CAT2.DAT", "door/CAT2.DAT"}}) {
    InspectorRun run = runInspector(files.dir, arguments);
    EXPECT_EQ(run.status.exitCode, 1) << arguments[1];
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                        "door/CAT2.DAT: card 1 (new record 2): line1 differs from old record 2"),
              run.lines.end())
        << arguments[1];
  }
}

// Converted files first and old ones second are a downgrade to check: the backup is not the
// downgrade of its conversion, which left out its inactive card. As the other order passes, the
// names are most likely the wrong way round, and the inspector says so.
TEST(InspectCompareTest, TheConvertedFilesFirstAreCheckedAgainstTheirDowngrade) {
  BackupAndConversion files;
  // With converted files named first, the backup is checked as their downgrade, and its inactive
  // card fails that check.
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"door", "backup"},
        std::vector<std::string>{"door/CAT1.DAT", "backup/CAT1.DAT"}}) {
    InspectorRun run = runInspector(files.dir, {"--compare", names[0], names[1]});
    EXPECT_EQ(run.status.exitCode, 1) << run.errors;
    EXPECT_EQ(run.lines.front(),
              "backup/CAT1.DAT: card 2 (old record 3): status is 0, not 1 (active)");
    // The warning goes to error output only, apart from the difference lines, and quotes the
    // command with the names swapped.
    EXPECT_EQ(run.errors, "grtbook-inspect: the names may be the wrong way round: '" + names[1] +
                              "' holds the older layout, and '" + names[0] +
                              "' is exactly its conversion; the backup comes first: "
                              "grtbook-inspect --compare " +
                              names[1] + " " + names[0] + "\n");
  }
  // CAT2.DAT had no inactive card, so its downgrade check passes and only CAT1.DAT differs.
  InspectorRun run = runInspector(files.dir, {"--compare", "door", "backup"});
  EXPECT_EQ(run.lines, (std::vector<std::string>{
                           "backup/CAT1.DAT: card 2 (old record 3): status is 0, not 1 (active)",
                           "backup/CAT2.DAT: its 1 card carried back"}));

  // A real difference in the right order is not put down to the order.
  Bytes changed = files.dir.readBytes("door/CAT2.DAT");
  // Same single-byte change as in the previous test.
  changed[kNewRecordLength + 10 + 304 + 3] ^= 0x20;
  files.dir.writeBytes("door/CAT2.DAT", changed);
  InspectorRun wrong = runInspector(files.dir, {"--compare", "backup", "door"});
  EXPECT_EQ(wrong.status.exitCode, 1);
  // The backup-first order was given, so no wrong-way-round warning appears even though the check
  // fails.
  EXPECT_EQ(wrong.errors, "");
}

// A converted file whose codes do not rise (door 1.4 writes codes of its own) fails the check of
// its conversion; the other order passes, but only as a check of a way back, which says nothing
// of the order of the names: no note blames it.
TEST(InspectCompareTest, NoWrongWayRoundNoteWhenTheOtherOrderPassesOnlyAsAWayBack) {
  BackupAndConversion files;
  // Both cards of CAT2.DAT are given converted records whose second date code is lower than the
  // first. A conversion never writes codes that fall.
  files.dir.writeBytes("backup/CAT2.DAT",
                       oldCategoryFile(2, {oldCard(1, "Bob"), oldCard(1, "Ann")}));
  files.dir.writeBytes("door/CAT2.DAT", convertedCategoryFile({newCard(261212140520, "Bob"),
                                                               newCard(261212140519, "Ann")}));
  files.dir.writeBytes("backup/CAT1.DAT", oldCategoryFile(1, {oldCard(1, "Mary")}));
  files.dir.writeBytes("door/CAT1.DAT", convertedCategoryFile({newCard(261212140510, "Mary")}));
  // Read as a way back, both pairs pass.
  ASSERT_EQ(runInspector(files.dir, {"--compare", "door", "backup"}).status.exitCode, 0);

  InspectorRun run = runInspector(files.dir, {"--compare", "backup", "door"});
  EXPECT_EQ(run.status.exitCode, 1);
  EXPECT_EQ(run.lines.back(),
            "door/CAT2.DAT: card 2 (new record 3): date code 2026-12-12 14:05:19 does not come "
            "after the previous card's, 2026-12-12 14:05:20");
  // Passing only as a way back does not suggest that the names were swapped, so error output stays
  // empty.
  EXPECT_EQ(run.errors, "");
}

// A category the downgrade skipped must be there afterwards as it was: gone, it fails the check.
TEST(InspectCompareTest, TheWayBackFailsWhenAFileItSkippedIsGone) {
  BackupAndConversion files;
  std::filesystem::create_directories(files.dir.path() / "back");
  // The back tree pairs a real downgrade of CAT1.DAT with a CAT2.DAT that stayed in the old layout
  // in both door and back.
  files.dir.writeBytes("back/CAT1.DAT", realDowngrade(files.dir.readBytes("door/CAT1.DAT")));
  files.dir.writeBytes("door/CAT2.DAT", files.dir.readBytes("backup/CAT2.DAT"));  // still old
  files.dir.writeBytes("back/CAT2.DAT", files.dir.readBytes("backup/CAT2.DAT"));

  InspectorRun kept = runInspector(files.dir, {"--compare", "door", "back"});
  EXPECT_EQ(kept.status.exitCode, 0) << kept.errors;
  // A file that was already old must come back byte for byte, header included.
  EXPECT_EQ(kept.lines, (std::vector<std::string>{
                            "back/CAT1.DAT: all 2 cards carried back",
                            "back/CAT2.DAT: the same as 'door/CAT2.DAT', which was already in "
                            "the old layout: the header and its 1 card byte for byte"}));

  // With back/CAT2.DAT removed, the skipped category no longer comes back as it was.
  std::filesystem::remove(files.dir.path() / "back/CAT2.DAT");
  InspectorRun gone = runInspector(files.dir, {"--compare", "door", "back"});
  EXPECT_EQ(gone.status.exitCode, 1) << gone.errors;
  // The missing file is named in lower case here, though the other files use upper-case names.
  EXPECT_EQ(gone.lines.back(),
            "back/cat2.dat: cannot open 'back/cat2.dat': No such file or directory");
}

// Exit status 2, distinct from a failed comparison's 1, means nothing was compared. The message
// goes to error output with the program's prefix, and standard output stays empty.
TEST(InspectCompareTest, ExitsTwoWhenTheArgumentsCannotBeCompared) {
  BackupAndConversion files;
  std::filesystem::create_directories(files.dir.path() / "empty");
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  for (const Case& c : {
           // Exactly two names must follow --compare; none, one or three are all refused.
           Case{{"--compare"}, "--compare takes two names, OLD and NEW"},
           Case{{"--compare", "backup"}, "--compare takes two names, OLD and NEW"},
           Case{{"--compare", "backup", "door", "more"}, "--compare takes two names, OLD and NEW"},
           Case{{"--compare", "backup", "door/CAT1.DAT"}, "'backup' is a directory"},
           Case{{"--compare", "empty", "door"}, "'empty' holds no category file in the old layout"},
           // Converted files only: nothing in the old layout to compare them with.
           Case{{"--compare", "door", "door"}, "are OLD and NEW the right way round?"},
       }) {
    InspectorRun run = runInspector(files.dir, c.arguments);
    std::string context = ::testing::PrintToString(c.arguments);
    // Each case must fail before any comparison line is written.
    EXPECT_EQ(run.status.exitCode, 2) << context;
    EXPECT_NE(run.errors.find("grtbook-inspect: "), std::string::npos) << context;
    EXPECT_NE(run.errors.find(c.error), std::string::npos) << context << "\n" << run.errors;
    EXPECT_TRUE(run.lines.empty()) << context;
  }
}

}  // namespace
}  // namespace grt::test
