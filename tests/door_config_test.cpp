#include "run/door_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/door_config_text.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using Lines = std::vector<std::string>;

using test::configFileText;

using test::doorConfigLines;

// A configuration with the captions most cases use.
Lines doorLines(const Lines& list) { return doorConfigLines("Sample BBS", "Since 12-24-93", list); }

// Yields "Category 1" through "Category <count>". numberedNames(35) feeds the thirty-name cap, and
// numberedNames(30) is both the expected result and the base of the case whose 31st line is too
// long.
Lines numberedNames(int count) {
  Lines names;
  for (int k = 1; k <= count; ++k) names.push_back("Category " + std::to_string(k));
  return names;
}

// When `lastLineEnded` is false, configFileText writes the final line with no line end. This lets
// a case show that a missing end, or a trailing DOS end-of-file byte, changes nothing.
// `footerLeft` and `footerRight` are the expected captions.
struct ConfigCase {
  const char* what;
  Lines lines;
  bool lastLineEnded;
  std::string footerLeft;
  std::string footerRight;
  Lines categories;
};

// Trimming differs by line: names lose blanks on both sides, while captions lose only trailing
// blanks and keep tabs. A name that is only blanks ends the list, but a lone tab is a name. Lines
// over kLongestConfigLine that lie past the end of the list, past the thirtieth name or past an
// end-of-file byte are never read, so they cause no error; an over-long name inside the list is
// refused in kRefusedCases.
const std::vector<ConfigCase> kConfigCases = {
    {"nine lines: no categories", doorLines({}), true, "Sample BBS", "Since 12-24-93", {}},
    {"nine lines, the last without a line end",
     doorLines({}),
     false,
     "Sample BBS",
     "Since 12-24-93",
     {}},
    {"an empty line 10 ends the list before it starts",
     doorLines({"", "Birthday"}),
     true,
     "Sample BBS",
     "Since 12-24-93",
     {}},
    {"a line 10 of blanks only ends the list before it starts",
     doorLines({"    ", "Birthday"}),
     true,
     "Sample BBS",
     "Since 12-24-93",
     {}},
    {"a blank line ends the list; names after it are not categories",
     doorLines({"Birthday", "Holidays", "Thank You", "   ", "Get Well"}),
     true,
     "Sample BBS",
     "Since 12-24-93",
     {"Birthday", "Holidays", "Thank You"}},
    {"thirty-five names: the first thirty count", doorLines(numberedNames(35)), true, "Sample BBS",
     "Since 12-24-93", numberedNames(30)},
    {"blanks around names go, blanks inside stay; code page 437 bytes are kept",
     doorLines({"  Get Well  ", "Thank  You", "Caf\x82 Corner "}),
     true,
     "Sample BBS",
     "Since 12-24-93",
     {"Get Well", "Thank  You", "Caf\x82 Corner"}},
    {"captions lose trailing blanks only, never tabs",
     doorConfigLines("  Sample BBS  ", " Board\t ", {"Birthday"}),
     true,
     "  Sample BBS",
     " Board\t",
     {"Birthday"}},
    {"empty captions are accepted", doorConfigLines("", "   ", {}), true, "", "", {}},
    {"a name that is a single tab does not end the list",
     doorLines({"\t", "Birthday"}),
     true,
     "Sample BBS",
     "Since 12-24-93",
     {"\t", "Birthday"}},
    {"a carriage return inside a line is part of it",
     doorLines({"Holi\rdays", "Birthday"}),
     true,
     "Sample BBS",
     "Since 12-24-93",
     {"Holi\rdays", "Birthday"}},
    {"a last name without a line end",
     doorLines({"Birthday", "Get Well"}),
     false,
     "Sample BBS",
     "Since 12-24-93",
     {"Birthday", "Get Well"}},
    {"a DOS end-of-file byte after the last line end ends the file",
     doorLines({"Birthday", "Holidays", "\x1A"}),
     false,
     "Sample BBS",
     "Since 12-24-93",
     {"Birthday", "Holidays"}},
    {"a DOS end-of-file byte right behind the last name ends it",
     doorLines({"Birthday", "Holidays\x1A"}),
     false,
     "Sample BBS",
     "Since 12-24-93",
     {"Birthday", "Holidays"}},
    {"nothing behind a DOS end-of-file byte is read",
     doorLines({"Birthday\x1A  Junk", "Holidays"}),
     true,
     "Sample BBS",
     "Since 12-24-93",
     {"Birthday"}},
    {"a name as long as a line may be",
     doorLines({std::string(kLongestConfigLine, 'n')}),
     true,
     "Sample BBS",
     "Since 12-24-93",
     {std::string(kLongestConfigLine, 'n')}},
    {"a long line behind the blank line that ends the list is never read",
     doorLines({"Birthday", "", std::string(kLongestConfigLine + 1000, 'x')}),
     false,
     "Sample BBS",
     "Since 12-24-93",
     {"Birthday"}},
    {"a long line behind the thirtieth name is never read",
     [] {
       // Thirty names fill the list, so reading stops before this extra over-long line, and the
       // expected result is the thirty names with no length error.
       Lines lines = doorLines(numberedNames(30));
       lines.push_back(std::string(kLongestConfigLine + 1000, 'x'));
       return lines;
     }(),
     false, "Sample BBS", "Since 12-24-93", numberedNames(30)},
    {"a DOS end-of-file byte early in a long line ends the file there",
     doorLines({"Birthday\x1A" + std::string(kLongestConfigLine + 1000, 'x')}),
     false,
     "Sample BBS",
     "Since 12-24-93",
     {"Birthday"}},
    {"NONE is an ordinary name",
     doorLines({"NONE"}),
     true,
     "Sample BBS",
     "Since 12-24-93",
     {"NONE"}},
};

// The same door.cfg is overwritten for each case and line end, and SCOPED_TRACE names both. Every
// accepted layout must therefore give identical results with CR LF and with LF.
TEST(LoadDoorConfig, ReadsCaptionsAndCategoriesAlikeWithEitherLineEnd) {
  test::TempDir dir;
  SystemFileSystem files;
  for (const ConfigCase& c : kConfigCases) {
    for (const std::string lineEnd : {"\r\n", "\n"}) {
      SCOPED_TRACE(std::string(c.what) + (lineEnd == "\n" ? " (LF)" : " (CR LF)"));
      dir.writeText("door.cfg", configFileText(c.lines, lineEnd, c.lastLineEnded));

      DoorConfig config = loadDoorConfig(files, dir.file("door.cfg"));

      EXPECT_EQ(config.footerLeft, c.footerLeft);
      EXPECT_EQ(config.footerRight, c.footerRight);
      EXPECT_EQ(config.categories, c.categories);
    }
  }
}

// `problem` is the expected message after the quoted path, because the test builds the full text
// as "'" + path + "' " + problem.
struct RefusedCase {
  const char* what;
  std::string text;
  std::string problem;
};

const std::vector<RefusedCase> kRefusedCases = {
    {"eight lines", configFileText(Lines(8, "x"), "\r\n"),
     "has 8 lines; a door configuration has at least 9"},
    {"eight lines, the last without a line end", configFileText(Lines(8, "x"), "\r\n", false),
     "has 8 lines; a door configuration has at least 9"},
    {"eight empty lines", std::string(8, '\n'), "has 8 lines; a door configuration has at least 9"},
    {"one line", "GRTBOOK\r\n", "has 1 line; a door configuration has at least 9"},
    {"an empty file", "", "has 0 lines; a door configuration has at least 9"},
    {"a DOS end-of-file byte in line 5",
     configFileText({"1", "2", "3", "4", "5\x1A", "6", "7", "8", "9", "Birthday"}, "\r\n"),
     "has 5 lines; a door configuration has at least 9"},
    {"a first line of a million bytes without a line end", std::string(1'000'000, '\0'),
     "line 1 is longer than 262,144 bytes, more than any line of a door configuration"},
    {"a line the door does not use, too long",
     configFileText(doorLines({"Birthday"}), "\r\n")
         .insert(0, std::string(kLongestConfigLine + 1, 'x')),
     "line 1 is longer than 262,144 bytes, more than any line of a door configuration"},
    {"a category name too long",
     configFileText(doorLines({"Birthday", std::string(kLongestConfigLine + 1, 'n')})),
     "line 11 is longer than 262,144 bytes, more than any line of a door configuration"},
};

// A file that cannot be a door's configuration: too short, or with a line no door would write.
TEST(LoadDoorConfig, RefusesWhatIsNoDoorConfigurationAndClosesIt) {
  test::TempDir dir;
  SystemFileSystem files;
  const std::string path = dir.file("door.cfg");
  for (const RefusedCase& c : kRefusedCases) {
    SCOPED_TRACE(c.what);
    dir.writeText("door.cfg", c.text);
    // Comparing the open-file count before and after the throw checks that the error path closes
    // the file, not only the success path.
    int before = openFileCount();
    try {
      loadDoorConfig(files, path);
      ADD_FAILURE() << "no error";
    } catch (const DataError& error) {
      // The DataError must name the path exactly as it was passed, both in fileName() and in the
      // message.
      EXPECT_EQ(error.fileName(), path);
      EXPECT_EQ(std::string(error.what()), "'" + path + "' " + c.problem);
    }
    EXPECT_EQ(openFileCount(), before);
  }
}

// A normal load must also close its file: the open-file count is unchanged afterwards.
TEST(LoadDoorConfig, LeavesNoFileOpen) {
  test::TempDir dir;
  SystemFileSystem files;
  dir.writeText("door.cfg", configFileText(doorLines({"Birthday"}), "\r\n"));
  int before = openFileCount();

  loadDoorConfig(files, dir.file("door.cfg"));

  EXPECT_EQ(openFileCount(), before);
}

TEST(LoadDoorConfig, PassesOnTheReasonAFileCannotBeOpened) {
  test::TempDir dir;
  SystemFileSystem files;
  // A directory named door.cfg opens successfully as a path but cannot be read as a file. Its
  // reason differs from that of a missing file, and each is compared with the system's own text
  // from missingFileReason and directoryReason.
  std::filesystem::create_directory(dir.path() / "door.cfg");
  const std::string missing = dir.file("nothing.cfg");
  const std::string directory = dir.file("door.cfg");

  for (const auto& [path, reason] : std::vector<std::pair<std::string, std::string>>{
           {missing, missingFileReason()}, {directory, directoryReason()}}) {
    SCOPED_TRACE(path);
    try {
      loadDoorConfig(files, path);
      ADD_FAILURE() << "no error";
    } catch (const OsError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot open '" + path + "': " + reason);
    }
  }
}

}  // namespace
}  // namespace grt
