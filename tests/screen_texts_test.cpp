/*
 * Checks the texts drawn on a ScreenConsole, which records the rows as they end up, the cursor
 * position, the beep count and an event list of clears, moves, beeps and each separate write. The
 * title box is drawn over leftover text so that its clear shows up as an event, and textAt reads a
 * slice of a row at a one-based column. Most tests pin exact columns and byte counts: every fixed
 * row of the box is 77 bytes, made of a three-blank indent, an edge, 72 inner columns and an edge.
 * Other tests fix how centring rounds, and that the size check draws nothing.
 */
#include "screen/screen_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/screen_console.h"

namespace grt {
namespace {

using test::ScreenConsole;

// These are the six single-byte box pieces; rows are compared with them byte for byte.
const std::string kTop = "\xDA";
const std::string kLine = "\xC4";
const std::string kTopRight = "\xBF";
const std::string kEdge = "\xB3";
const std::string kBottomLeft = "\xC0";
const std::string kBottomRight = "\xD9";

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string blanks(int count) { return std::string(count, ' '); }

// The text standing at a row and column of the screen.
std::string textAt(const ScreenConsole& screen, int row, int column, std::size_t length) {
  const std::string line = screen.row(row);
  // A marker is returned instead of a throwing or short substr, so a short row shows up as a
  // readable mismatch. For example, column 61 with length 17 needs a row of at least 77 bytes.
  if (line.size() < column - 1 + length) return "<row " + std::to_string(row) + " too short>";
  return line.substr(column - 1, length);
}

// events()[0] is the leftover write, so tests can expect the clear at events()[1].
ScreenConsole titleBox(const std::string& footerLeft, const std::string& footerRight) {
  ScreenConsole screen;
  screen.write("left over from before");
  showTitleBox(screen, footerLeft, footerRight);
  return screen;
}

const std::string kTypicalLeft = "Greetings from the sysop";
// With 14 characters, a footer starting at column 61 ends at 74, leaving two blanks and the edge
// at 77.
const std::string kFourteen = "Call us today!";

TEST(TitleBoxTest, BordersAndEmptyRowsAreWholeFixedLines) {
  const ScreenConsole screen = titleBox(kTypicalLeft, kFourteen);
  EXPECT_EQ(screen.row(1), "   " + kTop + repeat(kLine, 72) + kTopRight) << screen.dump();
  EXPECT_EQ(screen.row(12), "   " + kBottomLeft + repeat(kLine, 72) + kBottomRight);
  for (int row : {3, 4, 6, 9, 10}) {
    EXPECT_EQ(screen.row(row), "   " + kEdge + blanks(72) + kEdge) << "row " << row;
  }
  for (int row = 1; row <= 12; ++row) EXPECT_EQ(screen.row(row).size(), 77u) << "row " << row;
  EXPECT_EQ(screen.rowCount(), 12);
  EXPECT_EQ(screen.cursorRow(), 13);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

// Each row adds up to 77: row 2 is 13 + 49 + 15 bytes (columns 1 to 13, 14 to 62 and 63 to 77),
// and row 5 is 15 + 50 + 12.
TEST(TitleBoxTest, EveryTextStandsInItsColumns) {
  const ScreenConsole screen = titleBox(kTypicalLeft, kFourteen);
  struct Piece {
    int row;
    int column;
    std::string text;
  };
  const std::vector<Piece> pieces = {
      {2, 1, "   " + kEdge + "  PCBoard"},
      {2, 14, blanks(25) + "ZOL" + blanks(21)},
      {2, 63, "Version 1.00  " + kEdge},
      {5, 1, "   " + kEdge + blanks(11)},
      {5, 16, "Data Conversion Utility for the Greetingsbook Door"},
      {5, 66, blanks(11) + kEdge},
      {7, 1, "   " + kEdge + blanks(19)},
      {7, 59, blanks(18) + kEdge},
      {8, 1, "   " + kEdge + blanks(7)},
      {8, 70, blanks(7) + kEdge},
      {11, 1, "   " + kEdge + "  " + kTypicalLeft},
  };
  for (const Piece& p : pieces) {
    EXPECT_EQ(textAt(screen, p.row, p.column, p.text.size()), p.text)
        << "row " << p.row << " column " << p.column;
  }
  // The credit texts are plain text that fills the gap between the blank runs.
  for (int row : {7, 8}) {
    for (char c : screen.row(row).substr(4, 72)) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
  }
  EXPECT_NE(textAt(screen, 7, 24, 1), " ");
  EXPECT_NE(textAt(screen, 7, 58, 1), " ");
  EXPECT_NE(textAt(screen, 8, 12, 1), " ");
  EXPECT_NE(textAt(screen, 8, 69, 1), " ");
}

TEST(TitleBoxTest, ClearsTheScreenAndEndsEachTextRowWithTheEdgeAlone) {
  const ScreenConsole screen = titleBox(kTypicalLeft, kFourteen);
  EXPECT_EQ(screen.events()[1], "<clear>");
  std::vector<std::string> lineEnds;
  for (const std::string& event : screen.events()) {
    // A write that ends in a newline finishes a row, so the box produces twelve of them.
    if (!event.empty() && event.back() == '\n') lineEnds.push_back(event);
  }
  ASSERT_EQ(lineEnds.size(), 12u);
  for (int row : {2, 5, 7, 8, 11}) EXPECT_EQ(lineEnds[row - 1], kEdge + "\n") << "row " << row;
  // A fixed row is written in one event: 77 bytes plus the newline make 78.
  for (int row : {1, 3, 4, 6, 9, 10, 12}) EXPECT_EQ(lineEnds[row - 1].size(), 78u);
}

TEST(TitleBoxTest, FooterRightStartsInColumn61AndTheEdgeFollowsIt) {
  struct Case {
    std::string left;
    std::string right;
    int rightColumn;
    int edgeColumn;
  };
  const std::vector<Case> cases = {
      {"", kFourteen, 61, 77},
      {std::string(54, 'L'), kFourteen, 61, 77},
      {std::string(55, 'L'), kFourteen, 62, 78},  // too long: no blanks, nothing cut
      {std::string(70, 'L'), "", 77, 79},
      {kTypicalLeft, "", 61, 63},
      {kTypicalLeft, "Seventeen chars!!", 61, 80},
  };
  for (const Case& c : cases) {
    const ScreenConsole screen = titleBox(c.left, c.right);
    const std::string row = screen.row(11);
    // The left footer starts at column 7, after three blanks, the edge and two blanks.
    EXPECT_EQ(textAt(screen, 11, 1, 6 + c.left.size()), "   " + kEdge + "  " + c.left);
    // Blanks run from the end of the left footer to rightColumn: 61 - 7 - 24 = 30 for the typical
    // left footer, and 62 - 7 - 55 = 0 when it is too long.
    EXPECT_EQ(textAt(screen, 11, 7 + c.left.size(), c.rightColumn - 7 - c.left.size()),
              blanks(static_cast<int>(c.rightColumn - 7 - c.left.size())));
    EXPECT_EQ(textAt(screen, 11, c.rightColumn, c.right.size() + 3), c.right + "  " + kEdge);
    // The row ends at the edge, so its length is the edge column. For example, a 17-character
    // right footer fills columns 61 to 77, and two blanks put the edge at 80.
    EXPECT_EQ(row.size(), static_cast<std::size_t>(c.edgeColumn)) << "left " << c.left.size();
    EXPECT_EQ(screen.row(12).size(), 77u);
  }
}

TEST(TitleBoxTest, OnlyPlainTextAndTheSixBoxCharactersAppear) {
  const ScreenConsole screen = titleBox(kTypicalLeft, kFourteen);
  const std::string box = kTop + kLine + kTopRight + kEdge + kBottomLeft + kBottomRight;
  for (int row = 1; row <= 12; ++row) {
    for (char c : screen.row(row)) {
      // Failing bytes are printed as unsigned numbers, since the box bytes are negative as char.
      EXPECT_TRUE((c >= 0x20 && c < 0x7F) || box.find(c) != std::string::npos)
          << "row " << row << " byte " << int{static_cast<unsigned char>(c)};
    }
  }
}

TEST(CentringTest, MarginIsHalfTheRoomAsAReal) {
  // The margin is (80 - length) / 2 as a float: 37 gives 21.5, an empty text gives 40, and 81
  // gives -0.5, which is not clamped.
  EXPECT_EQ(centreMargin(std::string(37, 'x')), 21.5f);
  EXPECT_EQ(centreMargin(std::string(45, 'x')), 17.5f);
  EXPECT_EQ(centreMargin(""), 40.0f);
  EXPECT_EQ(centreMargin(std::string(81, 'x')), -0.5f);
}

TEST(CentringTest, WriteCentredTakesTheIntegerPart) {
  struct Case {
    int length;
    int blanks;
  };
  // The blanks are the integer part of the margin: 45 gives 17.5 and so 17, and 79 gives 0.5 and
  // so 0. At 90 the margin is -5 and no blanks are written.
  for (const Case& c : {Case{45, 17}, Case{44, 18}, Case{79, 0}, Case{80, 0}, Case{90, 0}}) {
    ScreenConsole screen;
    const std::string text(c.length, 'x');
    writeCentred(screen, text);
    // The margin blanks are an event of their own, separate from the text and its newline.
    EXPECT_EQ(screen.events(), (std::vector<std::string>{blanks(c.blanks), text + "\n"}))
        << "length " << c.length;
  }
}

TEST(NoCardsMessageTest, MessageRoundsUpToTheEvenMarginRightUnderTheBox) {
  ScreenConsole screen;
  showTitleBox(screen, kTypicalLeft, kFourteen);
  showNoCardsMessage(screen);
  EXPECT_EQ(screen.row(12).substr(3, 1), kBottomLeft);
  // The message is 37 characters long; its margin of 21.5 is rounded up to 22 here, while
  // writeCentred would truncate it to 21.
  EXPECT_EQ(screen.row(13), blanks(22) + "There are no active cards to convert.");
  EXPECT_EQ(screen.rowCount(), 13);
  // The message lies between two beeps.
  EXPECT_EQ(screen.beepCount(), 2);
  const std::vector<std::string> tail(screen.events().end() - 4, screen.events().end());
  EXPECT_EQ(tail, (std::vector<std::string>{"<beep>", blanks(22),
                                            "There are no active cards to convert.\n", "<beep>"}));
}

TEST(NoticeAndPromptTest, RowsThirteenToTwentyTwoHoldTheNoticeAndThePrompt) {
  ScreenConsole screen;
  showTitleBox(screen, kTypicalLeft, kFourteen);
  showNoticeAndPrompt(screen);
  const std::vector<std::string> expected = {
      "",
      "Only use this utility if you have used version 1.3 of the Greetingsbook Door",
      "or a version less than 1.3.  Starting with version 1.4, the DAT file will",
      "contain a date code that will allow the cards to be sorted by date.  This",
      "utility DOES NOT sort cards, it merely adds a date code to old cards that do",
      "not contain them.  You will only need to run this program once!  It must be run",
      "before you run Version 1.4 of the Greetingsbook Door, but must NOT be run after",
      "that!",
      "",
      blanks(17) + "Press P to proceed, any other key to abort...",
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(screen.row(13 + static_cast<int>(i)), expected[i]) << "row " << 13 + i;
  }
  EXPECT_EQ(screen.rowCount(), 22);
  EXPECT_EQ(screen.cursorRow(), 23);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.beepCount(), 0);
}

TEST(RoomForScreensTest, AKnownScreenBelowEightyByTwentyThreeIsRefusedBeforeAnythingIsDrawn) {
  struct Case {
    std::optional<ScreenSize> size;
    std::string refusal;  // empty: the screens fit
  };
  const std::vector<Case> cases = {
      {std::nullopt, ""},  // a pipe, a log, a terminal that reports no size
      {ScreenSize{80, 23}, ""},
      {ScreenSize{200, 60}, ""},
      {ScreenSize{60, 20}, "the terminal is 60 x 20; grtbook-upgrade needs at least 80 x 23"},
      {ScreenSize{79, 25}, "the terminal is 79 x 25; grtbook-upgrade needs at least 80 x 23"},
      {ScreenSize{132, 22}, "the terminal is 132 x 22; grtbook-upgrade needs at least 80 x 23"},
      {ScreenSize{79, 25, "the console window"},
       "the console window is 79 x 25; grtbook-upgrade needs at least 80 x 23"},
  };
  for (const Case& c : cases) {
    ScreenConsole screen;
    screen.setScreenSize(c.size);
    std::string refusal;
    try {
      // The check throws runtime_error when the width is below 80 or the height below 23; an
      // unknown size passes. The refusal names the size's third field when it is given, and "the
      // terminal" otherwise.
      requireRoomForScreens(screen);
    } catch (const std::runtime_error& error) {
      refusal = error.what();
    }
    EXPECT_EQ(refusal, c.refusal);
    // No case draws anything, whether it is refused or not.
    EXPECT_TRUE(screen.events().empty());
  }
}

// The prompt screen is the tallest: it must fit the rows the check asks for, with the cursor
// waiting in the last of them.
TEST(RoomForScreensTest, ThePromptScreenFillsExactlyTheRowsAsked) {
  ScreenConsole screen;
  showTitleBox(screen, kTypicalLeft, kFourteen);
  showNoticeAndPrompt(screen);
  EXPECT_EQ(screen.cursorRow(), kTallestScreenRows);
}

TEST(UsageScreenTest, TextStandsInRowTwelveAndTheBeepFollows) {
  ScreenConsole screen;
  screen.writeLine("old screen");
  showUsageScreen(screen);
  for (int row = 1; row <= 11; ++row) EXPECT_EQ(screen.row(row), "") << "row " << row;
  EXPECT_EQ(screen.row(12), "You must specify the name of the CFG file used with GRTBOOK.EXE");
  EXPECT_EQ(screen.rowCount(), 12);
  const std::vector<std::string> expected = {
      "<clear>", "<move 12,1>", "You must specify the name of the CFG file used with GRTBOOK.EXE\n",
      "<beep>"};
  // Skipping the leftover write leaves exactly the usage screen's own events: the clear, the move
  // to row 12, the text and the beep.
  const std::vector<std::string> events(screen.events().begin() + 1, screen.events().end());
  EXPECT_EQ(events, expected);
}

TEST(ProgressLinesTest, CategoryLinesCarryTheNameByteForByte) {
  ScreenConsole screen;
  showConvertingLine(screen, "Birthday  ");
  showSkippingLine(screen, "Get Well");
  // The name is written as given: trailing blanks are kept and a byte above 0x7F passes through
  // unchanged.
  showConvertingLine(screen, "Caf\x82");
  EXPECT_EQ(screen.row(1), "Converting Birthday  ");
  EXPECT_EQ(screen.row(2), "Skipping Get Well (already converted)");
  EXPECT_EQ(screen.row(3), "Converting Caf\x82");
  EXPECT_EQ(screen.cursorRow(), 4);
}

TEST(ProgressLinesTest, CompletionSitsBetweenBeepsAndEmptyRows) {
  ScreenConsole screen;
  showConvertingLine(screen, "Birthday");
  showCompletion(screen);
  EXPECT_EQ(screen.row(2), "");
  EXPECT_EQ(screen.row(3), "Conversion Completed.  This utility is no longer necessary!");
  // Row 1 holds the progress line, row 2 is empty, row 3 holds the message and row 4 is empty,
  // which leaves the cursor on row 5.
  EXPECT_EQ(screen.cursorRow(), 5);
  const std::vector<std::string> expected = {
      "<beep>", "\n", "Conversion Completed.  This utility is no longer necessary!\n", "<beep>",
      "\n"};
  const std::vector<std::string> events(screen.events().end() - 5, screen.events().end());
  EXPECT_EQ(events, expected);
}

}  // namespace
}  // namespace grt
