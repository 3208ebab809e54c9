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

}  // namespace
}  // namespace grt
