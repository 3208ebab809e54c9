// The real program against broken and hostile input: each case ends with its own message on
// standard error and its own exit status, and writes nothing, or converts exactly as it should.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "cards/card_records.h"
#include "support/built_programs.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/door_config_text.h"
#include "support/fast_clock.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;
using test::oldCategoryFile;

const char* const kPrompt = "Press P to proceed, any other key to abort...";

// A small database of three categories: the second counts none.
struct Category {
  // The header's card count. It is deliberately not always the number of status-1 records:
  // category 2 counts 0 and category 3 counts 1.
  std::int16_t count;
  std::vector<OldCardRecord> cards;
};

// Both the writer and the expected-result builder call this, so the files on disk and the expected
// conversion always come from the same records.
std::vector<Category> smallCategories() {
  return {{2, {oldCard(1, "Happy birthday"), oldCard(0, "gone"), oldCard(1, "Many returns")}},
          {0, {oldCard(0, "gone")}},
          {1, {oldCard(2, "odd"), oldCard(1, "Thanks")}}};
}

// configName lets a case store the configuration under another name ("my door.cfg",
// "grtbook.tmp"). The category files keep their usual names.
void writeSmallDatabase(const test::TempDir& dir, const std::string& configName = "door.cfg") {
  dir.writeText(configName, test::doorConfigText("Sample BBS", "Since 1993",
                                                 {"Birthday", "Holidays", "Thank You"}));
  std::vector<Category> categories = smallCategories();
  // Vector index i holds category i + 1, since categoryFileName counts categories from 1.
  for (std::size_t i = 0; i < categories.size(); ++i) {
    dir.writeBytes(categoryFileName(static_cast<int>(i) + 1),
                   oldCategoryFile(categories[i].count, categories[i].cards));
  }
}

// Category k of the small database as a complete conversion, date codes aside.
Bytes convertedSmall(int k) {
  // k counts categories from 1, so convertedSmall(1) takes index 0. The category is copied out of
  // a fresh smallCategories() result, so the expectation comes from the same data
  // writeSmallDatabase wrote.
  const Category category = smallCategories()[k - 1];
  std::vector<NewCardRecord> cards;
  for (const OldCardRecord& card : category.cards) {
    // A card is kept only while fewer than count cards have been kept. For category 1 (count 2),
    // both status-1 cards survive and the status-0 card is dropped. For category 2 (count 0),
    // nothing survives.
    if (card.status == kActiveStatus && cards.size() < static_cast<std::size_t>(category.count)) {
      // The date field is left at zero. The files are compared with test::sameConversion, not byte
      // for byte.
      cards.push_back({card.status, 0.0, card.body});
    }
  }
  return test::convertedCategoryFile(cards);
}

// On a mismatch, the failure names the category file that differs.
void expectSmallDatabaseConverted(const test::TempDir& dir, std::initializer_list<int> ks) {
  for (int k : ks) {
    Bytes file = dir.readBytes(categoryFileName(k));
    EXPECT_TRUE(test::sameConversion(file, convertedSmall(k))) << categoryFileName(k);
  }
}

// Binary garbage with NUL bytes and exactly three line feeds, so four lines.
Bytes garbage() {
  // The fixed seed makes the 300 bytes the same on every run, so the line count in the expected
  // message never changes.
  std::mt19937 random(4);
  Bytes bytes(300);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random() & 0xFF);
  // Any line feed the generator happens to produce becomes NUL, so only the three placed below
  // remain.
  for (std::uint8_t& byte : bytes) {
    if (byte == '\n') byte = 0;
  }
  // Byte 0 is forced to NUL, so the file holds a NUL whatever the generator produced.
  bytes[0] = 0;
  // The line feeds split the bytes into 0–50, 51–100, 101–150 and 151–299. The last line has no
  // line feed, yet the case expects "has 4 lines".
  bytes[50] = bytes[100] = bytes[150] = '\n';
  return bytes;
}

// A category of `records` card records behind a header counting `count`, whose active cards
// stand at the given record numbers (counted from 1, the header being record 1).
Bytes largeCategory(std::int16_t count, int records, const std::vector<int>& activeRecords) {
  // One inactive record image is encoded once and copied for every filler record.
  const OldRecordImage inactive = oldCard(0, "gone").encode();
  Bytes file = oldCategoryFile(count, {});
  // Reserves room for every record up front: 40,000 records in the largest case.
  file.reserve(static_cast<std::size_t>(records) * kOldRecordLength);
  // The header is record 1, so records 2 through `records` are filled. Record r begins at byte (r
  // - 1) * kOldRecordLength, which is where its status byte is set to 1 below.
  for (int r = 2; r <= records; ++r) file.insert(file.end(), inactive.begin(), inactive.end());
  // A status of 1 is the byte 1 followed by 0, little-endian; the inactive status is all zero.
  for (int r : activeRecords) file[static_cast<std::size_t>(r - 1) * kOldRecordLength] = 1;
  return file;
}

// One hostile scenario. The defaults describe a refusal: run with door.cfg, send nothing, expect
// status 1, expect nothing on standard error, and expect the directory unchanged.
struct HostileCase {
  std::string name{};
  // Builds the directory's contents before the snapshot is taken.
  std::function<void(const test::TempDir&)> setUp{};
  std::vector<std::string> arguments{"door.cfg"};
  std::string answer{};  // sent to standard input, which is then closed; "" closes it at once
  // Standard streams the program is started without. Such a case runs on the real clock:
  // libfaketime opens files of its own before main, which would take the free numbers.
  std::vector<int> closedStreams{};
  // Refusals end with 1. Runs that reach the prompt and decline expect 3, and finished conversions
  // expect 0.
  int exitCode = 1;
  // The whole of standard error; "{dir}" stands for the directory's real path.
  std::string errors{};
  // Each text is searched for as a substring anywhere in the output, not matched as a whole line.
  std::vector<std::string> shown{};  // texts that must appear on standard output
  // Checks the directory after the run; when empty, nothing at all may have changed.
  std::function<void(const test::TempDir&, const test::DirectoryState& before)> check{};
  // For a refusal: does what its message asks, after which a run converts every category.
  std::function<void(const test::TempDir&)> mend{};
};

// Runs the program in the directory with the clock running twenty times faster (the conversion
// waits for the clock's next second per card).
test::PtyProgram program(const test::TempDir& dir, const std::vector<std::string>& arguments,
                         test::Streams streams, std::vector<std::string> environment) {
  // Only describes the run. The runners in the tests start it.
  test::PtyProgram program;
  program.path = test::upgradeProgram();
  program.arguments = arguments;
  // Relative names such as door.cfg and cat1.dat resolve inside the temporary directory.
  program.workingDirectory = dir.path().string();
  program.streams = streams;
  // The fast-clock entries are appended after the caller's entries, with a speed factor of 20.
  for (std::string& entry : test::fastClockEnvironment(20)) environment.push_back(entry);
  program.environment = std::move(environment);
  return program;
}

// differences yields "" when the two states match. Otherwise the failure prints the changes it
// found.
void expectUnchanged(const test::TempDir& dir, const test::DirectoryState& before) {
  EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");
}

std::vector<HostileCase> hostileCases() {
  // Writes the whole valid database, then replaces door.cfg with whatever the case supplies. Only
  // the configuration is hostile, and every category file is sound.
  auto withConfig = [](std::function<void(const test::TempDir&)> config) {
    return [config](const test::TempDir& dir) {
      writeSmallDatabase(dir);
      std::filesystem::remove(dir.path() / "door.cfg");
      config(dir);
    };
  };
  // The bytes are captured by value, so each set-up owns its copy after hostileCases returns.
  auto withCategory2 = [](Bytes bytes) {
    return [bytes](const test::TempDir& dir) {
      writeSmallDatabase(dir);
      dir.writeBytes("cat2.dat", bytes);
    };
  };
  // A header plus two cards makes three records. Removing 100 bytes leaves a size that is not a
  // multiple of the record length.
  Bytes truncated = oldCategoryFile(1, {oldCard(1, "a"), oldCard(1, "b")});
  truncated.resize(truncated.size() - 100);
  // The size in the expected message is taken from the actual bytes. With 594-byte records that is
  // 3 × 594 − 100 = 1,682.
  const std::string cut = std::to_string(truncated.size());

  return {
      {.name = "a configuration that is a directory",
       .setUp = withConfig([](const test::TempDir& dir) {
         // A directory takes the configuration's name, so opening it fails with the system's
         // reason.
         std::filesystem::create_directory(dir.path() / "door.cfg");
       }),
       .errors = "grtbook-upgrade: cannot open 'door.cfg': Is a directory\n"},
      {.name = "an empty configuration",
       .setUp = withConfig([](const test::TempDir& dir) { dir.writeText("door.cfg", ""); }),
       .errors = "grtbook-upgrade: 'door.cfg' has 0 lines; a door configuration has at least 9\n"},
      {.name = "a configuration of binary garbage",
       .setUp = withConfig([](const test::TempDir& dir) { dir.writeBytes("door.cfg", garbage()); }),
       .errors = "grtbook-upgrade: 'door.cfg' has 4 lines; a door configuration has at least 9\n"},
      {.name = "standard input closed: the prompt reads its end and declines",
       .setUp = [](const test::TempDir& dir) { writeSmallDatabase(dir); },
       .closedStreams = {0},
       .exitCode = 3,
       .shown = {kPrompt}},
      {.name = "a configuration of eight lines",
       .setUp = withConfig(
           [](const test::TempDir& dir) { dir.writeText("door.cfg", "1\n2\n3\n4\n5\n6\n7\n8\n"); }),
       .errors = "grtbook-upgrade: 'door.cfg' has 8 lines; a door configuration has at least 9\n"},
      {.name = "a configuration name with a blank inside, given as two words",
       .setUp = [](const test::TempDir& dir) { writeSmallDatabase(dir, "my door.cfg"); },
       .arguments = {"my", "door.cfg"},
       .answer = "n",
       .exitCode = 3,
       .shown = {"Sample BBS", kPrompt}},
      {.name = "a missing category file",
       .setUp =
           [](const test::TempDir& dir) {
             writeSmallDatabase(dir);
             // door.cfg still names category 2, so the message must give both its file and its
             // caption 'Holidays'.
             std::filesystem::remove(dir.path() / "cat2.dat");
           },
       .errors = "grtbook-upgrade: cannot open 'cat2.dat', the file of category 2 ('Holidays' "
                 "in 'door.cfg'): No such file or directory\n"},
      {.name = "an empty category file",
       .setUp = withCategory2({}),
       .errors = "grtbook-upgrade: 'cat2.dat' is shorter than one 594-byte record (0 bytes)\n"},
      {.name = "a truncated category file",
       .setUp = withCategory2(truncated),
       .errors = "grtbook-upgrade: 'cat2.dat' is not a whole number of 594-byte records (" + cut +
                 " bytes)\n"},
      {.name = "a negative count",
       .setUp = withCategory2(oldCategoryFile(-1, {oldCard(1, "a")})),
       .errors = "grtbook-upgrade: 'cat2.dat' has a negative card count (-1)\n"},
      {.name = "a count beyond the active cards",
       .setUp =
           withCategory2(oldCategoryFile(3, {oldCard(1, "a"), oldCard(0, "b"), oldCard(1, "c")})),
       .errors = "grtbook-upgrade: 'cat2.dat' counts 3 active cards but holds only 2\n"},
      {.name = "a category already converted is left alone, the rest converted",
       .setUp =
           [](const test::TempDir& dir) {
             writeSmallDatabase(dir);
             // A code of 2025: one of the 1990s reads as the 2090s and would be named as
             // passed over.
             NewCardRecord card{1, 250310140509.0, oldCard(1, "converted before").body};
             // cat1.dat is already in the new format with one card. The expected output reports
             // Birthday as skipped.
             dir.writeBytes("cat1.dat", test::convertedCategoryFile({card}));
           },
       .answer = "P",
       .exitCode = 0,
       .shown = {"Skipping Birthday (already converted)", "Converting Holidays",
                 "Converting Thank You"},
       .check =
           [](const test::TempDir& dir, const test::DirectoryState& before) {
             // A skipped category must stay byte for byte as it was, not merely equivalent.
             EXPECT_EQ(dir.readBytes("cat1.dat"), before.at("cat1.dat").bytes);
             expectSmallDatabaseConverted(dir, {2, 3});
             // The same entry count means no temporary file is left behind and no file is added.
             EXPECT_EQ(dir.entries().size(), before.size());
           }},
      {.name = "category files named in capitals are converted under their own names",
       .setUp =
           [](const test::TempDir& dir) {
             writeSmallDatabase(dir);
             // Category files in capitals and mixed case must still be found, and must be
             // rewritten under those same names.
             std::filesystem::rename(dir.path() / "cat1.dat", dir.path() / "CAT1.DAT");
             std::filesystem::rename(dir.path() / "cat2.dat", dir.path() / "Cat2.Dat");
           },
       .answer = "P",
       .exitCode = 0,
       .shown = {"Converting Birthday", "Converting Holidays", "Converting Thank You"},
       .check =
           [](const test::TempDir& dir, const test::DirectoryState& before) {
             EXPECT_TRUE(test::sameConversion(dir.readBytes("CAT1.DAT"), convertedSmall(1)));
             EXPECT_TRUE(test::sameConversion(dir.readBytes("Cat2.Dat"), convertedSmall(2)));
             expectSmallDatabaseConverted(dir, {3});
             // No lower-case copy may appear next to the rewritten files.
             EXPECT_FALSE(dir.exists("cat1.dat"));
             EXPECT_FALSE(dir.exists("cat2.dat"));
             EXPECT_EQ(dir.entries().size(), before.size());
           }},
      {.name = "two category files that differ only in case",
       .setUp =
           [](const test::TempDir& dir) {
             writeSmallDatabase(dir);
             // The copy under the capital name gives two candidates for category 1. The run must
             // refuse and touch nothing.
             dir.writeBytes("CAT1.DAT", dir.readBytes("cat1.dat"));
           },
       .errors = "grtbook-upgrade: 'cat1.dat' is found twice, as 'CAT1.DAT' and 'cat1.dat': the "
                 "names differ only in case, so the program cannot know which one the door "
                 "reads\n"},
      {.name = "a stale temporary file is replaced",
       .setUp =
           [](const test::TempDir& dir) {
             writeSmallDatabase(dir);
             // A leftover temporary file of 5,000 bytes sits where the conversion writes. The run
             // must replace it and leave none behind.
             dir.writeBytes("grtbook.tmp", Bytes(5000, 0xEE));
           },
       .answer = "P",
       .exitCode = 0,
       .shown = {"Converting Thank You"},
       .check =
           [](const test::TempDir& dir, const test::DirectoryState&) {
             expectSmallDatabaseConverted(dir, {1, 2, 3});
             EXPECT_FALSE(dir.exists("grtbook.tmp"));
           }},
      {.name = "a stale temporary link is removed and its target never written",
       .setUp =
           [](const test::TempDir& dir) {
             writeSmallDatabase(dir);
             dir.writeText("victim.txt", "not a card file\n");
             // grtbook.tmp is a link to victim.txt. The victim's bytes must survive, so nothing
             // may be written through the link.
             std::filesystem::create_symlink("victim.txt", dir.path() / "grtbook.tmp");
           },
       .answer = "P",
       .exitCode = 0,
       .shown = {"Converting Thank You"},
       .check =
           [](const test::TempDir& dir, const test::DirectoryState& before) {
             EXPECT_EQ(dir.readBytes("victim.txt"), before.at("victim.txt").bytes);
             expectSmallDatabaseConverted(dir, {1, 2, 3});
             EXPECT_FALSE(dir.exists("grtbook.tmp"));
           }},
      {.name = "a category linked to a file named as the temporary file",
       .setUp =
           [](const test::TempDir& dir) {
             writeSmallDatabase(dir);
             std::filesystem::create_directory(dir.path() / "shared");
             // The category file moves into shared/ under the temporary file's name. cat1.dat
             // becomes a link to it, and the message shows the link's target under the directory's
             // real path.
             std::filesystem::rename(dir.path() / "cat1.dat", dir.path() / "shared/grtbook.tmp");
             std::filesystem::create_symlink("shared/grtbook.tmp", dir.path() / "cat1.dat");
           },
       .errors = "grtbook-upgrade: 'cat1.dat' leads to '{dir}/shared/grtbook.tmp', the name this "
                 "program gives its temporary file in that directory; rename that file, point "
                 "the link at it, and run grtbook-upgrade again\n",
       .mend =
           [](const test::TempDir& dir) {
             // The mend renames the target and repoints the link. The rerun then converts cat1.dat
             // through the link.
             std::filesystem::rename(dir.path() / "shared/grtbook.tmp",
                                     dir.path() / "shared/cat1.dat");
             std::filesystem::remove(dir.path() / "cat1.dat");
             std::filesystem::create_symlink("shared/cat1.dat", dir.path() / "cat1.dat");
           }},
      {.name = "a configuration file named as the temporary file",
       .setUp = [](const test::TempDir& dir) { writeSmallDatabase(dir, "grtbook.tmp"); },
       .arguments = {"grtbook.tmp"},
       .errors = "grtbook-upgrade: 'grtbook.tmp' is the configuration file and also "
                 "'grtbook.tmp', the temporary file that the conversion of cat1.dat would "
                 "remove; rename it and run grtbook-upgrade again\n",
       .mend =
           [](const test::TempDir& dir) {
             // The rerun always passes door.cfg, so the configuration goes back to that name.
             std::filesystem::rename(dir.path() / "grtbook.tmp", dir.path() / "door.cfg");
           }},
      {.name = "a directory named as the temporary file",
       .setUp =
           [](const test::TempDir& dir) {
             writeSmallDatabase(dir);
             // A directory holds the temporary name. Every category is refused, one line each, and
             // none is converted.
             std::filesystem::create_directory(dir.path() / "grtbook.tmp");
           },
       .errors = "grtbook-upgrade: 'cat1.dat' cannot be converted: 'grtbook.tmp', the name of its "
                 "temporary file, is taken by a directory; move it away and run grtbook-upgrade "
                 "again\n"
                 "grtbook-upgrade: 'cat2.dat' cannot be converted: 'grtbook.tmp', the name of its "
                 "temporary file, is taken by a directory; move it away and run grtbook-upgrade "
                 "again\n"
                 "grtbook-upgrade: 'cat3.dat' cannot be converted: 'grtbook.tmp', the name of its "
                 "temporary file, is taken by a directory; move it away and run grtbook-upgrade "
                 "again\n",
       .mend =
           [](const test::TempDir& dir) { std::filesystem::remove(dir.path() / "grtbook.tmp"); }},
      {.name = "a category linked to a device",
       .setUp =
           [](const test::TempDir& dir) {
             writeSmallDatabase(dir);
             // Category 3's bytes are kept aside so the mend can put them back once the device
             // link is removed.
             dir.writeBytes("saved.dat", dir.readBytes("cat3.dat"));
             std::filesystem::remove(dir.path() / "cat3.dat");
             // /dev/zero yields zero bytes without end. It must be refused as not a regular file
             // rather than read.
             std::filesystem::create_symlink("/dev/zero", dir.path() / "cat3.dat");
           },
       .errors = "grtbook-upgrade: 'cat3.dat' leads to '/dev/zero': '/dev/zero' is not a regular "
                 "file\n",
       .mend =
           [](const test::TempDir& dir) {
             std::filesystem::remove(dir.path() / "cat3.dat");
             std::filesystem::rename(dir.path() / "saved.dat", dir.path() / "cat3.dat");
           }},
      {.name = "names and captions with escape sequences, tabs and bytes 0x80 to 0xFF",
       .setUp =
           [](const test::TempDir& dir) {
             writeSmallDatabase(dir);
             dir.writeText("door.cfg",
                           test::doorConfigText("\x1b]0;owned\x07"
                                                "Evil\tBBS\x80\x9b\xff",
                                                "\x1b[31mred\x1b[0m",
                                                {"\x1b[2JWipe\tme \x80\xe9\xff", "Holidays\x1b[A",
                                                 "\x9b"
                                                 "2J\xa0Thanks"}));
           },
       .answer = "P",
       .exitCode = 0,
       .shown = {"?]0;owned?Evil?BBS???", "?[31mred?[0m", "Converting ?[2JWipe?me ???",
                 "Converting Holidays?[A", "Converting ?2J?Thanks"},
       .check =
           [](const test::TempDir& dir, const test::DirectoryState&) {
             expectSmallDatabaseConverted(dir, {1, 2, 3});
           }},
      {.name = "a category of 32,767 records counting 32,766 cards",
       .setUp =
           [](const test::TempDir& dir) {
             // A database with a single category.
             dir.writeText("door.cfg", test::doorConfigText("Sample BBS", "Since 1993", {"Full"}));
             std::vector<int> all;
             // Records 2 to 32,767 are all status 1, which makes 32,766 cards, and the header
             // counts exactly that many. The run must accept the file and reach the prompt.
             for (int r = 2; r <= 32767; ++r) all.push_back(r);
             dir.writeBytes("cat1.dat", largeCategory(32766, 32767, all));
           },
       .answer = "n",
       .exitCode = 3,
       .shown = {kPrompt}},
      {.name = "a category of 40,000 records whose counted cards reach past record 32,767",
       .setUp =
           [](const test::TempDir& dir) {
             dir.writeText("door.cfg", test::doorConfigText("Sample BBS", "Since 1993", {"Long"}));
             // Only three records are active, at 2, 32,768 and 40,000. Reaching the count of 3
             // means reading records past number 32,767.
             dir.writeBytes("cat1.dat", largeCategory(3, 40000, {2, 32768, 40000}));
           },
       .answer = "n",
       .exitCode = 3,
       .shown = {kPrompt}},
  };
}

TEST(HostileInput, EachCaseEndsWithItsMessageAndStatusAndWritesOnlyWhatItShould) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  for (const HostileCase& c : hostileCases()) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh directory, so no case sees another's files.
    test::TempDir dir;
    c.setUp(dir);
    // The snapshot taken before the run is what check or expectUnchanged compares against.
    const test::DirectoryState before = test::readDirectoryState(dir.path());

    // LC_ALL=C makes the program's output plain ASCII, which the byte check below enforces.
    test::PtyProgram upgrade = program(dir, c.arguments, test::Streams::pipes, {"LC_ALL=C"});
    // Cases with closed streams replace the whole environment, dropping the fast-clock entries
    // that program() added.
    if (!c.closedStreams.empty()) {
      upgrade.closedStreams = c.closedStreams;
      upgrade.environment = {"LC_ALL=C"};
    }
    test::PtyRunner runner(upgrade);
    // With an empty answer nothing is sent. Closing the input then gives the prompt an immediate
    // end of input.
    if (!c.answer.empty()) runner.sendInput(c.answer);
    runner.closeInput();
    std::optional<test::ExitStatus> status = runner.waitForExit();
    // An ASSERT leaves the whole test function, so a hang stops the remaining cases too.
    ASSERT_TRUE(status.has_value()) << "the program hangs";
    // The failure message carries the exit description and standard error, for diagnosis.
    EXPECT_EQ(status->exitCode, c.exitCode) << status->describe() << "\n" << runner.errorOutput();
    std::string errors = c.errors;
    // canonical resolves any links in the temporary directory's path, matching the real path the
    // program reports.
    const std::string real = std::filesystem::canonical(dir.path()).string();
    // Every "{dir}" is replaced, not only the first.
    for (std::size_t at; (at = errors.find("{dir}")) != std::string::npos;) {
      errors.replace(at, 5, real);
    }
    // Standard error must match exactly, so cases expecting "" must print nothing there at all.
    EXPECT_EQ(runner.errorOutput(), errors);

    const std::string output = runner.output();
    for (const std::string& text : c.shown) {
      EXPECT_NE(output.find(text), std::string::npos) << text << "\n--- output:\n" << output;
    }
    // Plain output in the C locale: printable ASCII and line ends only, whatever the files hold.
    for (char byte : output) {
      auto b = static_cast<unsigned char>(byte);
      // This is an ASSERT, so the first stray byte ends the case instead of reporting every byte
      // of the output.
      ASSERT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "byte " << int(b) << " in output";
    }
    if (c.check) {
      c.check(dir, before);
    } else {
      // With no check given, any change to the directory, whether content, a new entry or a
      // removed one, fails the case.
      expectUnchanged(dir, before);
    }
    // After a refusal, the mend does what the message asks. A rerun answered with P must then exit
    // 0 and convert all three categories.
    if (c.mend) {
      c.mend(dir);
      // The rerun always uses door.cfg, whatever arguments the case itself used.
      test::PtyRunner again(program(dir, {"door.cfg"}, test::Streams::pipes, {"LC_ALL=C"}));
      again.sendInput("P");
      again.closeInput();
      std::optional<test::ExitStatus> status = again.waitForExit();
      ASSERT_TRUE(status.has_value()) << "the program hangs";
      EXPECT_EQ(status->exitCode, 0) << status->describe() << "\n" << again.errorOutput();
      expectSmallDatabaseConverted(dir, {1, 2, 3});
    }
  }
}

// A configuration of 300 MB without a line end is read only as far as the program needs: its first
// line, too long for a door's, is refused, and behind the category list nothing is read at all.
// The file is sparse, so it takes no room on the disk.
TEST(HostileInput, AHugeConfigurationIsReadOnlyAsFarAsTheProgramNeeds) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  struct Case {
    std::string name;
    std::string head;  // the configuration's first bytes; the rest are zero bytes
    int exitCode;
    std::string errors;
  };
  const Case cases[] = {
      {"300 MB without a line end", "", 1,
       "grtbook-upgrade: 'door.cfg' line 1 is longer than 262,144 bytes, more than any line of a "
       "door configuration\n"},
      {"300 MB without a line end behind the category list",
       test::doorConfigText("Sample BBS", "Since 1993", {"Birthday", "Holidays", "Thank You", ""}),
       3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    writeSmallDatabase(dir);
    // The snapshot is taken before door.cfg is overwritten. Only the category files and the entry
    // count are compared afterwards.
    const test::DirectoryState before = test::readDirectoryState(dir.path());
    dir.writeText("door.cfg", c.head);
    // resize_file extends the file with zero bytes up to 300,000,000.
    std::filesystem::resize_file(dir.path() / "door.cfg", 300'000'000);

    test::PtyRunner runner(program(dir, {"door.cfg"}, test::Streams::pipes, {"LC_ALL=C"}));
    // In the second case this "n" declines at the prompt. In the first case the program refuses
    // before it reads any input.
    runner.sendInput("n");
    runner.closeInput();
    std::optional<test::ExitStatus> status = runner.waitForExit();
    ASSERT_TRUE(status.has_value()) << "the program hangs";
    EXPECT_EQ(status->exitCode, c.exitCode) << status->describe() << "\n" << runner.errorOutput();
    EXPECT_EQ(runner.errorOutput(), c.errors);
    // Reading the file whole took more memory than the file holds. The figure includes what this
    // test process held when it started the program (far more under AddressSanitizer), so the
    // allowance is counted on top of that.
    struct rusage self {};
    ::getrusage(RUSAGE_SELF, &self);
    // Both figures are in kibibytes, so the allowance is 64 × 1024 KiB = 64 MiB, far below the 300
    // MB a whole-file read would take.
    EXPECT_LT(status->peakMemoryKib, self.ru_maxrss + 64 * 1024);
    for (int k = 1; k <= 3; ++k) {
      // Neither run may alter any category file.
      EXPECT_EQ(dir.readBytes(categoryFileName(k)), before.at(categoryFileName(k)).bytes);
    }
    EXPECT_EQ(dir.entries().size(), before.size());
  }
}

// At a smart terminal in a UTF-8 locale the same names show as the door's own screen would show
// their bytes, and none of their escape sequences reaches the terminal.
TEST(HostileInput, ASmartTerminalShowsTheGlyphsOfHostileNamesAndObeysNoneOfThem) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  test::TempDir dir;
  writeSmallDatabase(dir);
  // The board name and the first caption carry escape, bell, tab and high bytes.
  dir.writeText(
      "door.cfg",
      test::doorConfigText("\x1b]0;owned\x07"
                           "Evil\tBBS",
                           "Since 1993", {"\x1b[2JWipe\tme \x80\xe9", "Holidays", "Thank You"}));
  // A terminal rather than pipes, with TERM=xterm and a UTF-8 locale.
  test::PtyRunner runner(
      program(dir, {"door.cfg"}, test::Streams::terminal, {"TERM=xterm", "LC_ALL=C.UTF-8"}));
  // Waits for the prompt before typing, as a person at the terminal would. If the prompt never
  // appears, the test stops.
  ASSERT_TRUE(runner.waitForOutput(kPrompt)) << runner.output();
  runner.type("P");
  std::optional<test::ExitStatus> status = runner.waitForExit();
  ASSERT_TRUE(status.has_value()) << "the program hangs";
  EXPECT_EQ(status->exitCode, 0) << runner.output();

  const std::string output = runner.output();
  // Each control or high byte must appear as a single printable glyph, never as the raw byte.
  EXPECT_NE(output.find("←]0;owned•Evil○BBS"), std::string::npos) << output;
  EXPECT_NE(output.find("Converting ←[2JWipe○me ÇΘ"), std::string::npos) << output;
  // The only operating-system commands are the program's own, setting the window's title.
  for (std::size_t at = output.find("\x1b]"); at != std::string::npos;
       at = output.find("\x1b]", at + 1)) {
    // Each "\x1b]" must begin the program's title sequence: escape, ']', '2', ';' and
    // "grtbook-upgrade: " make 4 + 17 = 21 bytes.
    EXPECT_EQ(output.compare(at, 21, "\x1b]2;grtbook-upgrade: "), 0)
        << "an operating-system command got through: " << output.substr(at, 40);
  }
  // The screen-clearing sequence from the caption must not reach the terminal intact.
  EXPECT_EQ(output.find("\x1b[2JWipe"), std::string::npos);
  // The tab in the names must not reach the terminal either.
  EXPECT_EQ(output.find('\t'), std::string::npos);
  // The hostile names change only how the names are shown: all three categories are still
  // converted.
  expectSmallDatabaseConverted(dir, {1, 2, 3});
}

}  // namespace
}  // namespace grt
