// The built programs, run as an operator runs them: in a real 80-column pseudo-terminal, in a
// directory holding a door configuration and category files, answering the prompt with keys.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cards/card_records.h"
#include "program_version.h"
#include "support/built_programs.h"
#include "support/card_fixtures.h"
#include "support/door_config_text.h"
#include "support/fast_clock.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"

namespace grt::test {
namespace {

using namespace std::string_literals;

const std::string kUsage = "You must specify the name of the CFG file used with GRTBOOK.EXE";
const std::string kPrompt = "Press P to proceed, any other key to abort...";
const std::string kNoCards = "There are no active cards to convert.";
const std::string kCompletion = "Conversion Completed.  This utility is no longer necessary!";
const std::string kTitle = "Data Conversion Utility for the Greetingsbook Door";
const std::string kHorizontalRun = [] {
  std::string run;
  for (int i = 0; i < 72; ++i) run += "─";
  return run;
}();

// A category name that would clear the screen if its bytes reached the terminal as they are, and
// what the operator sees instead: code page 437's glyphs for ESC and tab.
const std::string kHostileName = "Get\x1b[2J\twell";
const std::string kHostileNameShown = "Get←[2J○well";

// A card whose every body byte differs from its neighbours', control bytes and high bytes
// included, so that a field moved, cut or translated by one byte shows.
OldCardRecord patternedCard(std::int16_t status, int seed) {
  OldCardRecord card{status, CardBody::blank()};
  for (std::size_t i = 0; i < card.body.bytes.size(); ++i) {
    card.body.bytes[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
  }
  return card;
}

NewCardRecord carried(const OldCardRecord& card) {
  return NewCardRecord{card.status, 0.0, card.body};
}

struct Category {
  std::string name;
  std::int16_t count;
  std::vector<OldCardRecord> cards;
};

// The database of the completed runs: a category with inactive cards among its active ones (and
// one more active card behind the count, which the door does not count and the upgrade leaves
// out), an empty category, and a third whose name is hostile to the terminal.
std::vector<Category> threeCategories() {
  return {
      {"Birthday",
       2,
       {patternedCard(1, 1), patternedCard(0, 2), patternedCard(1, 3), patternedCard(2, 4)}},
      {"Retired", 0, {patternedCard(0, 5), patternedCard(-1, 6)}},
      {kHostileName,
       3,
       {patternedCard(-1, 7), patternedCard(1, 8), patternedCard(0, 9), patternedCard(1, 10),
        patternedCard(1, 11), patternedCard(1, 12)}},
  };
}

// The files' active cards as the conversion must carry them, category by category.
std::vector<std::vector<NewCardRecord>> expectedCards(const std::vector<Category>& categories) {
  std::vector<std::vector<NewCardRecord>> result;
  for (const Category& category : categories) {
    std::vector<NewCardRecord> cards;
    for (const OldCardRecord& card : category.cards) {
      if (static_cast<int>(cards.size()) == category.count) break;
      if (card.status == kActiveStatus) cards.push_back(carried(card));
    }
    result.push_back(cards);
  }
  return result;
}

void writeDoor(const TempDir& dir, const std::vector<Category>& categories,
               const std::string& footerRight = "Cards Database") {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < categories.size(); ++k) {
    names.push_back(categories[k].name);
    dir.writeBytes(categoryFileName(static_cast<int>(k) + 1),
                   oldCategoryFile(categories[k].count, categories[k].cards));
  }
  dir.writeText("door.cfg", doorConfigText("Sysop's Greetings", footerRight, names));
}

// Every file of the directory with its bytes, to show that a run changed nothing.
std::map<std::string, Bytes> snapshot(const TempDir& dir) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : dir.entries()) files[name] = dir.readBytes(name);
  return files;
}

PtyProgram program(const TempDir& dir, std::vector<std::string> arguments = {"door.cfg"},
                   Streams streams = Streams::terminal) {
  PtyProgram p;
  p.path = upgradeProgram();
  p.arguments = std::move(arguments);
  p.workingDirectory = dir.path().string();
  p.environment = {"TERM=xterm", "LC_ALL=C.UTF-8", "TZ=UTC"};
  p.streams = streams;
  return p;
}

PtyProgram withFastClock(PtyProgram p, int speed) {
  for (std::string& setting : test::fastClockEnvironment(speed))
    p.environment.push_back(std::move(setting));
  return p;
}

ExitStatus finish(PtyRunner& run) {
  std::optional<ExitStatus> status = run.waitForExit();
  if (!status) throw std::runtime_error("the program did not end; its output:\n" + run.output());
  return *status;
}

// Waits for the prompt, answers it with `key` and waits for the end.
ExitStatus answer(PtyRunner& run, std::string_view key) {
  if (!run.waitForOutput(kPrompt)) {
    throw std::runtime_error("no prompt; the program's output:\n" + run.output());
  }
  run.type(key);
  return finish(run);
}

void expectTerminalRestored(const PtyRunner& run) {
  termios attributes = run.terminalAttributes();
  EXPECT_NE(attributes.c_lflag & ICANON, 0u) << "line editing left off";
  EXPECT_NE(attributes.c_lflag & ECHO, 0u) << "echo left off";
}

// The rows of the title box as an 80-column terminal shows them.
void expectTitleBox(const TerminalScreen& screen, const std::string& footerLeft,
                    const std::string& footerRight) {
  SCOPED_TRACE(screen.dump());
  const std::string empty = "   │" + std::string(72, ' ') + "│";
  EXPECT_EQ(screen.row(1), "   ┌" + kHorizontalRun + "┐");
  EXPECT_EQ(screen.cells(2, 1, 4), "   │");
  EXPECT_EQ(screen.cells(2, 7, 13), "PCBoard");
  EXPECT_EQ(screen.cells(2, 39, 41), "ZOL");
  EXPECT_EQ(screen.cells(2, 63, 77), "Version 1.00  │");
  for (int row : {3, 4, 6, 9, 10}) EXPECT_EQ(screen.row(row), empty) << "row " << row;
  EXPECT_EQ(screen.row(5), "   │" + std::string(11, ' ') + kTitle + std::string(11, ' ') + "│");
  for (int row : {7, 8}) {
    EXPECT_EQ(screen.cells(row, 1, 4), "   │") << "row " << row;
    EXPECT_EQ(screen.cells(row, 77, 80), "│   ") << "row " << row;
  }
  EXPECT_EQ(screen.row(11),
            "   │  " + footerLeft + std::string(54 - footerLeft.size(), ' ') + footerRight + "  │");
  EXPECT_EQ(screen.row(12), "   └" + kHorizontalRun + "┘");
}

// ---- The usage end ----

TEST(EndToEnd, WithoutAFileNameShowsTheUsageScreen) {
  const std::vector<std::vector<std::string>> commandLines{{}, {" ", "  "}, {""}};
  for (const auto& arguments : commandLines) {
    SCOPED_TRACE("arguments: " + ::testing::PrintToString(arguments));
    TempDir dir;
    PtyRunner run(program(dir, arguments));
    ExitStatus status = finish(run);
    EXPECT_EQ(status.describe(), "exit code 2");

    TerminalScreen screen(run.output());
    SCOPED_TRACE(screen.dump());
    EXPECT_TRUE(screen.unexpected().empty()) << ::testing::PrintToString(screen.unexpected());
    for (int row = 1; row <= TerminalScreen::kRows; ++row) {
      EXPECT_EQ(screen.row(row), row == 12 ? kUsage : "") << "row " << row;
    }
    EXPECT_EQ(screen.beeps(), 1);
    // The beep follows the text.
    EXPECT_GT(run.output().find('\a'), run.output().find(kUsage));
    expectTerminalRestored(run);
    EXPECT_TRUE(dir.entries().empty());
  }
}

// ---- The no-cards end ----

TEST(EndToEnd, WithNoActiveCardShowsTheMessageAndPausesBeforeEndingWell) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  struct Case {
    const char* what;
    std::vector<Category> categories;
  };
  const Case cases[] = {
      {"no category at all", {}},
      {"categories that count no card",
       {{"Birthday", 0, {patternedCard(0, 1)}}, {"Holiday", 0, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeDoor(dir, c.categories);
    const auto before = snapshot(dir);

    PtyRunner run(withFastClock(program(dir), 5));
    ASSERT_TRUE(run.waitForOutput(kNoCards));
    // The 5-second pause (one second here) comes after the message, before the end.
    EXPECT_FALSE(run.waitForExit(std::chrono::milliseconds(100)).has_value());
    ExitStatus status = finish(run);
    EXPECT_EQ(status.describe(), "exit code 0");

    TerminalScreen screen(run.output());
    expectTitleBox(screen, "Sysop's Greetings", "Cards Database");
    EXPECT_EQ(screen.row(13), std::string(22, ' ') + kNoCards);
    for (int row = 14; row <= TerminalScreen::kRows; ++row) EXPECT_EQ(screen.row(row), "");
    EXPECT_EQ(screen.beeps(), 2);
    EXPECT_TRUE(screen.unexpected().empty()) << ::testing::PrintToString(screen.unexpected());
    EXPECT_EQ(snapshot(dir), before);
    expectTerminalRestored(run);
  }
}

// ---- The prompt, and every way of declining it ----

TEST(EndToEnd, AnyAnswerButPLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    std::string keys;
  };
  const Case cases[] = {
      {"n", "n"},
      {"cursor up", "\x1b[A"},
      {"Enter", "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeDoor(dir, threeCategories());
    const auto before = snapshot(dir);

    PtyRunner run(program(dir));
    ASSERT_TRUE(run.waitForOutput(kPrompt));
    run.type(c.keys);
    ExitStatus status = finish(run);
    EXPECT_EQ(status.describe(), "exit code 3");
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_FALSE(dir.exists("grtbook.tmp"));
    expectTerminalRestored(run);

    // The screen stays as the prompt left it: nothing is shown for the key, no message.
    TerminalScreen screen(run.output());
    SCOPED_TRACE(screen.dump());
    expectTitleBox(screen, "Sysop's Greetings", "Cards Database");
    EXPECT_EQ(screen.row(13), "");
    EXPECT_EQ(screen.row(14),
              "Only use this utility if you have used version 1.3 of the Greetingsbook Door");
    EXPECT_EQ(screen.row(18),
              "not contain them.  You will only need to run this program once!  It must be run");
    EXPECT_EQ(screen.row(20), "that!");
    EXPECT_EQ(screen.row(21), "");
    EXPECT_EQ(screen.cells(22, 1, 17), std::string(17, ' '));
    EXPECT_EQ(screen.cells(22, 18, 62), kPrompt);
    EXPECT_EQ(screen.row(22).size(), 62u);
    EXPECT_EQ(screen.row(23), "");
    EXPECT_EQ(screen.cursorRow(), 23);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.beeps(), 0);
    EXPECT_TRUE(screen.unexpected().empty()) << ::testing::PrintToString(screen.unexpected());
  }
}

TEST(EndToEnd, InputThatHasEndedDeclinesInsteadOfWaitingForever) {
  TempDir dir;
  writeDoor(dir, threeCategories());
  const auto before = snapshot(dir);

  PtyRunner run(program(dir, {"door.cfg"}, Streams::pipedInput));
  run.closeInput();
  ExitStatus status = finish(run);
  EXPECT_EQ(status.describe(), "exit code 3");
  EXPECT_NE(run.output().find(kPrompt), std::string::npos);
  EXPECT_EQ(snapshot(dir), before);
}

TEST(EndToEnd, CtrlCAtThePromptKillsTheRunAndRestoresTheTerminal) {
  TempDir dir;
  writeDoor(dir, threeCategories());
  const auto before = snapshot(dir);

  PtyRunner run(program(dir));
  ASSERT_TRUE(run.waitForOutput(kPrompt));
  run.type("\x03");
  ExitStatus status = finish(run);
  EXPECT_EQ(status.signalNumber, SIGINT) << status.describe();
  expectTerminalRestored(run);
  EXPECT_EQ(snapshot(dir), before);
  EXPECT_FALSE(dir.exists("grtbook.tmp"));
}

// ---- The completion end ----

// The date code's twelve digits YYMMDDhhmmss as a time, when they make a real one.
std::optional<std::time_t> dateCodeTime(double code) {
  if (code < 0 || code >= 1e12 || std::floor(code) != code) return std::nullopt;
  auto digits = static_cast<long long>(code);
  std::tm parts{};
  parts.tm_sec = static_cast<int>(digits % 100);
  parts.tm_min = static_cast<int>(digits / 100 % 100);
  parts.tm_hour = static_cast<int>(digits / 10000 % 100);
  parts.tm_mday = static_cast<int>(digits / 1000000 % 100);
  parts.tm_mon = static_cast<int>(digits / 100000000 % 100) - 1;
  parts.tm_year = static_cast<int>(digits / 10000000000) + 100;  // the tests run in 20YY
  const std::tm asGiven = parts;
  std::time_t time = timegm(&parts);
  // timegm carries an impossible field over into the next (31 April becomes 1 May): a real date
  // comes back as it went in.
  if (parts.tm_sec != asGiven.tm_sec || parts.tm_min != asGiven.tm_min ||
      parts.tm_hour != asGiven.tm_hour || parts.tm_mday != asGiven.tm_mday ||
      parts.tm_mon != asGiven.tm_mon) {
    return std::nullopt;
  }
  return time;
}

TEST(EndToEnd, PConvertsEveryCategoryByteForByteWithRisingDateCodes) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  TempDir dir;
  const std::vector<Category> categories = threeCategories();
  writeDoor(dir, categories);
  const std::string configBefore = [&] {
    Bytes bytes = dir.readBytes("door.cfg");
    return std::string(bytes.begin(), bytes.end());
  }();
  const std::time_t start = std::time(nullptr);

  PtyRunner run(withFastClock(program(dir), 20));
  ASSERT_EQ(answer(run, "p").describe(), "exit code 0") << run.output();

  // The screen: cleared, one line per category in order, then the completion block.
  TerminalScreen screen(run.output());
  {
    SCOPED_TRACE(screen.dump());
    EXPECT_EQ(screen.row(1), "Converting Birthday");
    EXPECT_EQ(screen.row(2), "Converting Retired");
    EXPECT_EQ(screen.row(3), "Converting " + kHostileNameShown);
    EXPECT_EQ(screen.row(4), "");
    EXPECT_EQ(screen.row(5), kCompletion);
    for (int row = 6; row <= TerminalScreen::kRows; ++row) EXPECT_EQ(screen.row(row), "");
    EXPECT_EQ(screen.cursorRow(), 7);
    EXPECT_EQ(screen.beeps(), 2);
    EXPECT_TRUE(screen.unexpected().empty()) << ::testing::PrintToString(screen.unexpected());
  }
  expectTerminalRestored(run);

  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"cat1.dat", "cat2.dat", "cat3.dat", "door.cfg"}));
  Bytes configAfter = dir.readBytes("door.cfg");
  EXPECT_EQ(std::string(configAfter.begin(), configAfter.end()), configBefore);

  // Every byte as expected but each card's eight date-code bytes, which are checked apart.
  std::vector<std::time_t> stamps;
  const auto cards = expectedCards(categories);
  for (std::size_t k = 0; k < categories.size(); ++k) {
    const std::string name = categoryFileName(static_cast<int>(k) + 1);
    SCOPED_TRACE(name);
    Bytes actual = dir.readBytes(name);
    ASSERT_EQ(actual.size(), (cards[k].size() + 1) * kNewRecordLength);
    std::vector<NewCardRecord> records = newRecords(actual);
    for (std::size_t r = 1; r < records.size(); ++r) {
      std::optional<std::time_t> stamp = dateCodeTime(records[r].dateCode);
      ASSERT_TRUE(stamp.has_value())
          << "card " << r << ": date code " << std::to_string(records[r].dateCode);
      stamps.push_back(*stamp);
      std::memset(actual.data() + r * kNewRecordLength + 2, 0, 8);
    }
    EXPECT_EQ(actual, convertedCategoryFile(cards[k]));
  }

  // One second apart at least, in card order, across the categories; and now, give or take the
  // fast clock's lead.
  ASSERT_EQ(stamps.size(), 5u);
  for (std::size_t i = 1; i < stamps.size(); ++i) {
    EXPECT_GT(stamps[i], stamps[i - 1]) << "card " << i + 1 << " of the run";
  }
  EXPECT_GE(stamps.front(), start);
  EXPECT_LE(stamps.back(), start + 600);
}

// The keyboard is read from the moment the program starts, and the queue is not emptied before
// the prompt. To be sure the key comes before the prompt, the footer caption is long enough that
// the program cannot finish drawing the box until the test reads the terminal.
TEST(EndToEnd, AKeyTypedBeforeThePromptAnswersItUnseen) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  TempDir dir;
  writeDoor(dir, {{"Birthday", 1, {patternedCard(0, 1), patternedCard(1, 2)}}},
            std::string(200000, 'x'));

  PtyRunner run(withFastClock(program(dir), 20));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((run.terminalAttributes().c_lflag & (ICANON | ECHO)) != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the keyboard was never set up";
  }
  // The program is still stuck in the footer row: the terminal holds far less than the caption.
  run.type("p");

  ExitStatus status = finish(run);
  EXPECT_EQ(status.describe(), "exit code 0");
  const std::string output = run.output();
  // Nothing but the line end between the prompt and the clearing of the screen for the pass.
  const std::size_t prompt = output.find(kPrompt);
  ASSERT_NE(prompt, std::string::npos);
  const std::size_t clear = output.find("\x1b[H\x1b[2J", prompt);
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(output.substr(prompt + kPrompt.size(), clear - prompt - kPrompt.size())
                .find_first_not_of("\r\n"),
            std::string::npos);
  EXPECT_EQ(TerminalScreen(output.substr(clear)).row(1), "Converting Birthday");
  EXPECT_EQ(newRecords(dir.readBytes("cat1.dat")).size(), 2u);
}

// ---- Output that is not a terminal ----

TEST(EndToEnd, ThroughPipesTheOutputIsPlainLines) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  TempDir dir;
  writeDoor(dir, threeCategories());

  PtyRunner run(withFastClock(program(dir, {"door.cfg"}, Streams::pipes), 20));
  run.sendInput("P");
  run.closeInput();
  ExitStatus status = finish(run);
  EXPECT_EQ(status.describe(), "exit code 0");

  // A line end in front, so that the first line is found like every other. Appended to, rather
  // than "\n" + run.output(): g++ 12 at -O3 warns falsely (-Wrestrict) about that concatenation.
  const std::string output = std::string("\n").append(run.output());
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
  EXPECT_EQ(output.find('\a'), std::string::npos) << output;
  EXPECT_EQ(output.find('\r'), std::string::npos) << output;
  const std::vector<std::string> lines{
      "   ┌" + kHorizontalRun + "┐",
      "   │" + std::string(11, ' ') + kTitle + std::string(11, ' ') + "│",
      "   └" + kHorizontalRun + "┘",
      "",
      "that!",
      "",
      std::string(17, ' ') + kPrompt,
      "Converting Birthday",
      "Converting Retired",
      "Converting " + kHostileNameShown,
      "",
      kCompletion,
      "",
  };
  std::size_t from = 0;
  for (const std::string& line : lines) {
    std::size_t at = output.find("\n" + line + "\n", from);
    ASSERT_NE(at, std::string::npos) << "no line '" << line << "' in order in:\n" << output;
    from = at + 1;
  }
  EXPECT_TRUE(output.ends_with("\n" + kCompletion + "\n\n")) << output;
  EXPECT_EQ(run.errorOutput(), "");
}

// ---- Help, version and the command line ----

TEST(EndToEnd, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
  struct Case {
    std::string argument;
    std::string start;  // what standard output starts with
    std::string holds;  // and what else it holds
  };
  const Case cases[] = {
      {"--help", "Usage: grtbook-upgrade CONFIG-FILE\n",
       "Full documentation: man grtbook-upgrade\n"},
      {"--version", "grtbook-upgrade " + std::string(kProgramVersion) + "\n",
       "There is NO WARRANTY, to the extent permitted by law.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir dir;
    writeDoor(dir, threeCategories());
    const auto before = snapshot(dir);
    PtyRunner run(program(dir, {c.argument}, Streams::pipes));
    run.closeInput();
    ExitStatus status = finish(run);
    EXPECT_EQ(status.describe(), "exit code 0");
    const std::string output = run.output();
    EXPECT_TRUE(output.starts_with(c.start)) << output;
    EXPECT_NE(output.find(c.holds), std::string::npos) << output;
    if (c.argument == "--version") {
      // As GNU tools give it: the version, the copyright, the licence and no warranty.
      EXPECT_EQ(output, c.start +
                            "Copyright (C) 2026 The grtbook-upgrade authors.\n"
                            "License MIT: <https://opensource.org/licenses/MIT>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n");
    }
    EXPECT_EQ(run.errorOutput(), "");
    EXPECT_EQ(snapshot(dir), before);
  }
}

// The help is read in the window the program itself asks for: a line as wide as the window
// wraps in some terminals, so every line keeps to 79 columns.
TEST(EndToEnd, HelpOfBothProgramsFitsInsideAnEightyColumnWindow) {
  constexpr std::size_t kWidestLine = 79;
  for (const std::string& path : {upgradeProgram(), inspectProgram()}) {
    SCOPED_TRACE(path);
    PtyRunner run(PtyProgram{path, {"--help"}, "", {"LC_ALL=C.UTF-8"}, Streams::pipes});
    run.closeInput();
    EXPECT_EQ(finish(run).describe(), "exit code 0");
    std::istringstream help(run.output());
    std::size_t lines = 0;
    for (std::string line; std::getline(help, line); ++lines) {
      // Columns, not bytes: a byte that continues a UTF-8 character takes none of its own.
      const auto columns =
          static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
          }));
      EXPECT_LE(columns, kWidestLine) << "line " << lines + 1 << ": " << line;
      EXPECT_EQ(line.find_first_of("\t\r"), std::string::npos) << line;
    }
    EXPECT_GT(lines, 5u);
  }
}

TEST(EndToEnd, AConfigurationFileNamedLikeAnOptionIsReachedByItsPath) {
  TempDir dir;
  writeDoor(dir, threeCategories());
  std::filesystem::rename(dir.path() / "door.cfg", dir.path() / "--help");

  PtyRunner run(program(dir, {"./--help"}));
  ASSERT_TRUE(run.waitForOutput(kPrompt)) << run.output();
  run.type("n");
  EXPECT_EQ(finish(run).describe(), "exit code 3");
}

// ---- The size of the terminal ----

TEST(EndToEnd, ATerminalTooSmallForTheScreensIsRefusedBeforeAnythingIsDrawn) {
  struct Case {
    int columns;
    int rows;
    std::string message;  // broken between words, a column narrower than the terminal
  };
  for (const Case& c :
       {Case{60, 20,
             "grtbook-upgrade: the terminal is 60 x 20; grtbook-upgrade\r\nneeds at least 80 x "
             "23\r\n"},
        Case{79, 25,
             "grtbook-upgrade: the terminal is 79 x 25; grtbook-upgrade needs at least 80 x\r\n23"
             "\r\n"},
        Case{80, 22,
             "grtbook-upgrade: the terminal is 80 x 22; grtbook-upgrade needs at least 80 x\r\n23"
             "\r\n"}}) {
    const std::string size = std::to_string(c.columns) + " x " + std::to_string(c.rows);
    SCOPED_TRACE(size);
    TempDir dir;
    writeDoor(dir, threeCategories());
    const auto before = snapshot(dir);
    PtyProgram p = program(dir);
    p.columns = c.columns;
    p.rows = c.rows;

    PtyRunner run(p);
    ExitStatus status = finish(run);
    EXPECT_EQ(status.describe(), "exit code 1");
    // Standard error shares the terminal: the message is all there is, no screen was cleared.
    EXPECT_EQ(run.output(), c.message);
    EXPECT_EQ(snapshot(dir), before);
    expectTerminalRestored(run);
  }
}

TEST(EndToEnd, TheSmallestTerminalThatFitsAndOutputThatIsNoScreenAreNotRefused) {
  struct Case {
    const char* what;
    int columns;
    int rows;
    Streams streams;
    std::string term;
  };
  const Case cases[] = {
      {"80 x 23", 80, 23, Streams::terminal, "TERM=xterm"},
      {"a pipe beside a 60 x 20 terminal", 60, 20, Streams::pipes, "TERM=xterm"},
      {"TERM=dumb in 60 x 20", 60, 20, Streams::terminal, "TERM=dumb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeDoor(dir, threeCategories());
    PtyProgram p = program(dir, {"door.cfg"}, c.streams);
    p.columns = c.columns;
    p.rows = c.rows;
    p.environment.push_back(c.term);
    PtyRunner run(p);
    if (c.streams == Streams::pipes) {
      run.sendInput("n");
      run.closeInput();
    } else {
      ASSERT_TRUE(run.waitForOutput(kPrompt)) << run.output();
      run.type("n");
    }
    EXPECT_EQ(finish(run).describe(), "exit code 3");
    EXPECT_NE(run.output().find(kPrompt), std::string::npos);
  }
}

// ---- Ctrl-Z and fg ----

void expectKeyAtATime(const PtyRunner& run) {
  termios attributes = run.terminalAttributes();
  EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO), 0u) << "key-at-a-time mode not back";
}

PtyProgram asJob(PtyProgram p) {
  p.asJob = true;
  return p;
}

TEST(EndToEnd, CtrlZAtThePromptGivesBackTheTerminalAndFgDrawsThePromptAgain) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  TempDir dir;
  writeDoor(dir, threeCategories());

  PtyRunner run(withFastClock(asJob(program(dir)), 20));
  ASSERT_TRUE(run.waitForOutput(kPrompt));
  run.type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(run.waitForStop()) << run.output();
  // While stopped, the shell and the operator have a terminal that echoes and edits lines.
  expectTerminalRestored(run);
  const std::size_t beforeResume = run.output().size();

  run.sendSignal(SIGCONT);  // fg
  ASSERT_TRUE(run.waitForOutput(kPrompt)) << run.output();
  expectKeyAtATime(run);
  {
    const std::string redrawn = run.output().substr(beforeResume);
    const std::size_t clear = redrawn.find("\x1b[H\x1b[2J");
    ASSERT_NE(clear, std::string::npos) << redrawn;
    TerminalScreen screen(redrawn.substr(clear));
    expectTitleBox(screen, "Sysop's Greetings", "Cards Database");
    EXPECT_EQ(screen.cells(22, 18, 62), kPrompt);
    EXPECT_EQ(screen.cursorRow(), 23);
  }

  run.type("P");  // one key, no Enter
  ExitStatus status = finish(run);
  EXPECT_EQ(status.describe(), "exit code 0");
  EXPECT_NE(run.output().find(kCompletion), std::string::npos);
  const auto cards = expectedCards(threeCategories());
  for (std::size_t k = 0; k < cards.size(); ++k) {
    EXPECT_EQ(newRecords(dir.readBytes(categoryFileName(static_cast<int>(k) + 1))).size(),
              cards[k].size() + 1);
  }
  expectTerminalRestored(run);
}

// The program is busy drawing (the caption is longer than the terminal holds) when P and then
// Ctrl-Z are typed: the P neither reaches the shell nor is lost, and answers after fg.
TEST(EndToEnd, AKeyTypedBeforeCtrlZStillAnswersAfterFg) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  TempDir dir;
  writeDoor(dir, {{"Birthday", 1, {patternedCard(0, 1), patternedCard(1, 2)}}},
            std::string(200000, 'x'));

  PtyRunner run(withFastClock(asJob(program(dir)), 20));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((run.terminalAttributes().c_lflag & (ICANON | ECHO)) != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the keyboard was never set up";
  }
  run.type("p\x1a");
  ASSERT_TRUE(run.waitForStop()) << run.output();
  expectTerminalRestored(run);
  run.sendSignal(SIGCONT);

  ExitStatus status = finish(run);
  EXPECT_EQ(status.describe(), "exit code 0");
  EXPECT_NE(run.output().find(kCompletion), std::string::npos);
  EXPECT_EQ(newRecords(dir.readBytes("cat1.dat")).size(), 2u);
}

// P and Ctrl-Z reach the waiting prompt in one read (a paste, a slow link): after fg the screen
// is drawn again, and then the kept P answers with no further key.
TEST(EndToEnd, PAndCtrlZInOneReadAtThePromptAnswerAfterFgWithNoOtherKey) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  TempDir dir;
  writeDoor(dir, threeCategories());

  PtyRunner run(withFastClock(asJob(program(dir)), 20));
  ASSERT_TRUE(run.waitForOutput(kPrompt));
  run.type("p\x1a");  // one write
  ASSERT_TRUE(run.waitForStop()) << run.output();
  expectTerminalRestored(run);
  const std::size_t beforeResume = run.output().size();
  run.sendSignal(SIGCONT);  // fg, and nothing typed after it

  ExitStatus status = finish(run);
  ASSERT_EQ(status.describe(), "exit code 0") << run.output();
  const std::string afterResume = run.output().substr(beforeResume);
  const std::size_t redrawn = afterResume.find(kPrompt);
  ASSERT_NE(redrawn, std::string::npos) << "the prompt was not drawn again:\n" << afterResume;
  const std::size_t converting = afterResume.find("Converting Birthday");
  ASSERT_NE(converting, std::string::npos) << afterResume;
  EXPECT_LT(redrawn, converting);
  const auto cards = expectedCards(threeCategories());
  for (std::size_t k = 0; k < cards.size(); ++k) {
    EXPECT_EQ(newRecords(dir.readBytes(categoryFileName(static_cast<int>(k) + 1))).size(),
              cards[k].size() + 1);
  }
  expectTerminalRestored(run);
}

TEST(EndToEnd, AStopDuringTheConversionOnlyPausesIt) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  TempDir dir;
  const std::vector<Category> categories = threeCategories();
  writeDoor(dir, categories);

  PtyRunner run(withFastClock(asJob(program(dir)), 5));
  ASSERT_TRUE(run.waitForOutput(kPrompt));
  run.type("p");
  ASSERT_TRUE(run.waitForOutput("Converting Birthday"));
  run.sendSignal(SIGTSTP);
  ASSERT_TRUE(run.waitForStop()) << run.output();
  expectTerminalRestored(run);
  EXPECT_TRUE(dir.exists("cat3.dat"));
  run.sendSignal(SIGCONT);

  ExitStatus status = finish(run);
  ASSERT_EQ(status.describe(), "exit code 0") << run.output();
  TerminalScreen screen(run.output());
  SCOPED_TRACE(screen.dump());
  EXPECT_EQ(screen.row(1), "Converting Birthday");
  EXPECT_EQ(screen.row(2), "Converting Retired");
  EXPECT_EQ(screen.row(3), "Converting " + kHostileNameShown);
  EXPECT_EQ(screen.row(5), kCompletion);
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"cat1.dat", "cat2.dat", "cat3.dat", "door.cfg"}));
  const auto cards = expectedCards(categories);
  std::vector<double> codes;
  for (std::size_t k = 0; k < cards.size(); ++k) {
    std::vector<NewCardRecord> records =
        newRecords(dir.readBytes(categoryFileName(static_cast<int>(k) + 1)));
    ASSERT_EQ(records.size(), cards[k].size() + 1);
    for (std::size_t r = 1; r < records.size(); ++r) codes.push_back(records[r].dateCode);
  }
  for (std::size_t i = 1; i < codes.size(); ++i) EXPECT_GT(codes[i], codes[i - 1]);
  expectTerminalRestored(run);
}

// ---- An error before anything is drawn ----

TEST(EndToEnd, AMissingCategoryFileStopsTheRunBeforeTheScreenChanges) {
  TempDir dir;
  writeDoor(dir, threeCategories());
  std::filesystem::remove(dir.path() / "cat2.dat");
  const auto before = snapshot(dir);

  PtyRunner run(program(dir));
  ExitStatus status = finish(run);
  EXPECT_EQ(status.describe(), "exit code 1");
  // Standard error shares the terminal here: the message is all that was written, so the screen
  // was neither cleared nor given a box.
  const std::string message =
      "grtbook-upgrade: cannot open 'cat2.dat', the file of category 2 ('Retired' in "
      "'door.cfg'): No such file or directory";
  // Broken between words at the terminal's 80 columns; whole into a pipe.
  EXPECT_EQ(run.output(),
            "grtbook-upgrade: cannot open 'cat2.dat', the file of category 2 ('Retired' in\r\n"
            "'door.cfg'): No such file or directory\r\n");
  EXPECT_EQ(snapshot(dir), before);
  expectTerminalRestored(run);

  PtyRunner piped(program(dir, {"door.cfg"}, Streams::pipes));
  piped.closeInput();
  status = finish(piped);
  EXPECT_EQ(status.describe(), "exit code 1");
  EXPECT_EQ(piped.errorOutput(), message + "\n");
  EXPECT_EQ(piped.output(), "");
}

// Run from another directory than the door's, not one category file is found: one message says
// where the program looked and where it must run, instead of a line for each file.
TEST(EndToEnd, NoCategoryFileInTheCurrentDirectorySaysWhereItLookedAndWhereToRun) {
  TempDir door;
  writeDoor(door, threeCategories());
  TempDir elsewhere;
  const auto before = snapshot(door);

  PtyRunner run(program(elsewhere, {(door.path() / "door.cfg").string()}, Streams::pipes));
  run.closeInput();
  EXPECT_EQ(finish(run).describe(), "exit code 1");
  const std::string where = std::filesystem::canonical(elsewhere.path()).string();
  EXPECT_EQ(run.errorOutput(),
            "grtbook-upgrade: no category file is in the current directory, " + where + ": '" +
                (door.path() / "door.cfg").string() +
                "' names 3 categories, whose files are cat1.dat to cat3.dat\n"
                "grtbook-upgrade: it works on the card files of the current directory: change to "
                "the door's directory (cd) and run it there\n");
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(snapshot(door), before);
}

// ---- The way back: grtbook-downgrade ----

PtyProgram downgrade(const TempDir& dir, std::vector<std::string> arguments = {"door.cfg"},
                     Streams streams = Streams::terminal) {
  PtyProgram p = program(dir, std::move(arguments), streams);
  p.path = downgradeProgram();
  return p;
}

// The database of the completed runs, upgraded by the real program, then changed by the door:
// Birthday's first card dropped and a card written behind the rest.
void writeConvertedDoor(const TempDir& dir) {
  writeDoor(dir, threeCategories());
  PtyRunner up(withFastClock(program(dir), 50));
  up.type("P");
  if (finish(up).describe() != "exit code 0") throw std::runtime_error(up.output());
  Bytes birthday = dir.readBytes("cat1.dat");
  birthday[kNewRecordLength] = 0;  // the status of card 1
  NewRecordImage added = NewCardRecord{1, 261213090000, patternedCard(1, 13).body}.encode();
  birthday.insert(birthday.end(), added.begin(), added.end());
  dir.writeBytes("cat1.dat", birthday);
}

// What the downgrade makes of that database: every active card, in order, without its code.
std::vector<Bytes> expectedOldFiles() {
  const auto cards = expectedCards(threeCategories());
  std::vector<Bytes> files;
  for (std::size_t k = 0; k < cards.size(); ++k) {
    std::vector<OldCardRecord> old;
    for (std::size_t i = k == 0 ? 1 : 0; i < cards[k].size(); ++i) {
      old.push_back({cards[k][i].status, cards[k][i].body});
    }
    if (k == 0) old.push_back(patternedCard(1, 13));
    files.push_back(oldCategoryFile(static_cast<std::int16_t>(old.size()), old));
  }
  return files;
}

const std::string kDowngradeTitle =
    "grtbook-downgrade: takes the card files back to the old layout of door 1.3.";
const std::string kDowngradeCounts =
    "To convert back: 5 cards in 3 categories; their date codes are dropped.";

TEST(DowngradeEndToEnd, PTakesTheDatabaseBackAndTheUpgradeAndInspectorAcceptIt) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();  // the database is converted by the real upgrade first
  TempDir dir;
  writeConvertedDoor(dir);

  PtyRunner run(downgrade(dir));
  ASSERT_EQ(answer(run, "p").describe(), "exit code 0") << run.output();

  // Plain lines from the top of the screen down: no box, no clearing between them.
  TerminalScreen screen(run.output());
  {
    SCOPED_TRACE(screen.dump());
    const std::vector<std::string> rows{
        kDowngradeTitle,
        kDowngradeCounts,
        "Stop the door on every node first; afterwards run door 1.3 or earlier.",
        "",
        kPrompt,
        "Converting Birthday",
        "Converting Retired",
        "Converting " + kHostileNameShown,
        "",
        "Done: 3 categories converted back to the old layout.",
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(screen.row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
    }
    EXPECT_EQ(screen.beeps(), 0);
    EXPECT_TRUE(screen.unexpected().empty()) << ::testing::PrintToString(screen.unexpected());
  }
  expectTerminalRestored(run);

  const std::vector<Bytes> expected = expectedOldFiles();
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(dir.readBytes(categoryFileName(static_cast<int>(k) + 1)), expected[k]) << k + 1;
  }
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"cat1.dat", "cat2.dat", "cat3.dat", "door.cfg"}));

  // A second run finds nothing to do.
  PtyRunner again(downgrade(dir));
  EXPECT_EQ(finish(again).describe(), "exit code 0");
  EXPECT_NE(
      again.output().find("Every category is already in the old layout; nothing was changed."),
      std::string::npos)
      << again.output();

  // The old layout's readers accept the files: the inspector, and the upgrade, which converts
  // them again.
  PtyProgram inspect = program(dir, {"cat1.dat", "cat2.dat", "cat3.dat"}, Streams::pipes);
  inspect.path = inspectProgram();
  PtyRunner inspected(inspect);
  EXPECT_EQ(finish(inspected).describe(), "exit code 0") << inspected.output();
  EXPECT_NE(inspected.output().find("cat1.dat: old layout, header count 2, 2 cards (2 active)"),
            std::string::npos)
      << inspected.output();
  PtyRunner up(withFastClock(program(dir), 50));
  EXPECT_EQ(answer(up, "P").describe(), "exit code 0") << up.output();
  EXPECT_EQ(newRecords(dir.readBytes("cat1.dat")).size(), 3u);
}

TEST(DowngradeEndToEnd, ThroughPipesTheOutputIsPlainLines) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  TempDir dir;
  writeConvertedDoor(dir);

  PtyRunner run(downgrade(dir, {"door.cfg"}, Streams::pipes));
  run.sendInput("P");
  run.closeInput();
  ExitStatus status = finish(run);
  EXPECT_EQ(status.describe(), "exit code 0");
  EXPECT_EQ(run.output(),
            kDowngradeTitle + "\n" + kDowngradeCounts + "\n" +
                "Stop the door on every node first; afterwards run door 1.3 or earlier.\n\n" +
                kPrompt + "\nConverting Birthday\nConverting Retired\nConverting " +
                kHostileNameShown + "\n\nDone: 3 categories converted back to the old layout.\n");
  EXPECT_EQ(run.errorOutput(), "");
}

TEST(DowngradeEndToEnd, AnyOtherKeyTheEndOfInputOrNoFileNameChangesNothing) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  struct Case {
    std::string what;
    std::vector<std::string> arguments;
    std::optional<std::string> key;  // nullopt: the input ends
    std::string exit;
    std::string shown;
  };
  for (const Case& c : {
           Case{"a key", {"door.cfg"}, "n", "exit code 3", kPrompt},
           Case{"the end of input", {"door.cfg"}, std::nullopt, "exit code 3", kPrompt},
           Case{"no file name", {}, "P", "exit code 2", "Usage: grtbook-downgrade CONFIG-FILE"},
       }) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeConvertedDoor(dir);
    const auto before = snapshot(dir);
    PtyRunner run(downgrade(dir, c.arguments, Streams::pipes));
    if (c.key) run.sendInput(*c.key);
    run.closeInput();
    EXPECT_EQ(finish(run).describe(), c.exit);
    EXPECT_NE(run.output().find(c.shown), std::string::npos) << run.output();
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST(DowngradeEndToEnd, HelpFitsSeventyNineColumnsAndVersionNamesThePackage) {
  TempDir dir;
  PtyRunner help(downgrade(dir, {"--help"}, Streams::pipes));
  EXPECT_EQ(finish(help).describe(), "exit code 0");
  const std::string text = help.output();
  EXPECT_TRUE(text.starts_with("Usage: grtbook-downgrade CONFIG-FILE\n")) << text;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
  }
  // Every status the program can end with, the interrupted ones included, as the man page lists.
  for (const char* status : {" 0 ", " 1 ", " 2 ", " 3 ", "130 ", "131 ", "129 ", "143 "}) {
    EXPECT_NE(text.find(status), std::string::npos) << status;
  }
  PtyRunner version(downgrade(dir, {"--version"}, Streams::pipes));
  EXPECT_EQ(finish(version).describe(), "exit code 0");
  EXPECT_TRUE(version.output().starts_with("grtbook-downgrade (grtbook-upgrade) " +
                                           std::string(kProgramVersion) + "\nCopyright (C) "))
      << version.output();
}

}  // namespace
}  // namespace grt::test
