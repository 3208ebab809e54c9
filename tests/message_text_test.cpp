#include "text/message_text.h"

#include <gtest/gtest.h>

namespace grt {
namespace {

TEST(MessageTextTest, CountsTakeTheNounThatFitsThem) {
  EXPECT_EQ(countOf(0, "line"), "0 lines");
  EXPECT_EQ(countOf(1, "line"), "1 line");
  EXPECT_EQ(countOf(1234, "byte"), "1234 bytes");
  EXPECT_EQ(countOf(-1, "card"), "-1 cards");
  EXPECT_EQ(groupedCountOf(1, "category", "categories"), "1 category");
  EXPECT_EQ(groupedCountOf(32767, "category", "categories"), "32,767 categories");
}

TEST(MessageTextTest, SeparatesThousands) {
  struct Case {
    std::int64_t n;
    std::string text;
  };
  for (const Case& c :
       {Case{0, "0"}, Case{7, "7"}, Case{999, "999"}, Case{1000, "1,000"}, Case{32767, "32,767"},
        Case{100000, "100,000"}, Case{1234567, "1,234,567"}, Case{-1234, "-1,234"}}) {
    EXPECT_EQ(withThousandsSeparators(c.n), c.text);
  }
}

TEST(MessageTextTest, JoinsItemsWithTheirSeparators) {
  struct Case {
    std::vector<std::string> items;
    std::string text;
  };
  for (const Case& c : {Case{{}, ""}, Case{{"a"}, "a"}, Case{{"a", "b"}, "a and b"},
                        Case{{"a", "b", "c"}, "a, b and c"}}) {
    EXPECT_EQ(joined(c.items, ", ", " and "), c.text);
  }
  EXPECT_EQ(joined({"a", "b", "c"}, "\n"), "a\nb\nc");
}

TEST(MessageTextTest, ShowsEveryControlByteAsAQuestionMark) {
  EXPECT_EQ(withoutControlBytes("cat\x1b[2J\x07\t\n\r\x7f\x01.dat"), "cat?[2J??????.dat");
  // Bytes above 0x7F are text in code page 437, not controls.
  EXPECT_EQ(withoutControlBytes("Caf\x82 \xff"), "Caf\x82 \xff");
}

// Broken at blanks so that a console window shows every word whole, each line a column narrower
// than the window.
TEST(MessageTextTest, WrapsAtWordsToLessThanTheWindowsWidth) {
  struct Case {
    std::string line;
    int width;
    std::string wrapped;
  };
  const Case cases[] = {
      {"short enough", 80, "short enough"},
      {"abcd efgh", 10, "abcd efgh"},     // 9 columns in a window of 10
      {"abcd efghi", 10, "abcd\nefghi"},  // 10 would fill it
      {"one two three four", 10, "one two\nthree\nfour"},
      {"a  b", 3, "a\nb"},  // the blanks at the break go
      {"unbreakable-word and more", 8, "unbreakable-word\nand\nmore"},
      {"trailing   ", 5, "trailing   "},
      {"\xc3\xa9\xc3\xa9\xc3\xa9 abc", 8, "\xc3\xa9\xc3\xa9\xc3\xa9 abc"},  // UTF-8: 7 columns
      {"grtbook-upgrade: cannot open 'C:\\PCB\\GRTBOOK\\CAT5.DAT': another program has it open", 40,
       "grtbook-upgrade: cannot open\n'C:\\PCB\\GRTBOOK\\CAT5.DAT': another\nprogram has it "
       "open"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrappedAtWords(c.line, c.width), c.wrapped) << c.line;
  }
}

// Each line of a text on its own, its empty lines and its last line end kept; nothing broken
// without a window.
TEST(MessageTextTest, WrapsEveryLineOfATextOnItsOwn) {
  EXPECT_EQ(wrappedLines("one two three\n\nfour five\n", 10), "one two\nthree\n\nfour five\n");
  EXPECT_EQ(wrappedLines("one two three", 10), "one two\nthree");
  EXPECT_EQ(wrappedLines("one two three\n", std::nullopt), "one two three\n");
}

}  // namespace
}  // namespace grt
