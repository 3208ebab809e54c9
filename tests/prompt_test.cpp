#include "run/prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "screen/screen_texts.h"
#include "support/screen_console.h"
#include "support/scripted_keyboard.h"

namespace grt {
namespace {

using test::ScreenConsole;
using test::ScriptedKeyboard;

const std::string kTypicalLeft = "Greetings from the sysop";
const std::string kFourteen = "Call us today!";

TEST(PromptTest, OnlyPOrLowerPProceeds) {
  struct Case {
    std::deque<std::string> keys;
    bool proceed;
  };
  const std::string cursorUp("\0H", 2);
  const std::vector<Case> cases = {
      {{"P"}, true},     {{"p"}, true},       {{"x"}, false},  {{"\r"}, false}, {{" "}, false},
      {{"\x1b"}, false}, {{cursorUp}, false}, {{"Pp"}, false}, {{}, false},  // the input ended
      {{"", "P"}, true},  // an empty text is no key: the wait goes on
  };
  for (const Case& c : cases) {
    ScreenConsole screen;
    ScriptedKeyboard keys(c.keys);
    EXPECT_EQ(askToProceed(screen, keys, kTypicalLeft, kFourteen), c.proceed)
        << "first key " << (c.keys.empty() ? "(none)" : c.keys.front());
  }
}

TEST(PromptTest, AKeyTypedEarlyAnswersAndNoMoreKeysAreTaken) {
  ScreenConsole screen;
  ScriptedKeyboard keys({"x", "P"});
  EXPECT_FALSE(askToProceed(screen, keys, kTypicalLeft, kFourteen));
  EXPECT_EQ(keys.left(), 1u);
  EXPECT_EQ(screen.rowCount(), 10);  // the key is not echoed
}

// After Ctrl-Z and fg the shell has written on the screen: the whole prompt screen comes back,
// exactly as first drawn, and the wait goes on for a real key.
TEST(PromptTest, AResumeDrawsTheBoxTheNoticeAndThePromptAgain) {
  ScreenConsole first;
  ScriptedKeyboard answer({"P"});
  showTitleBox(first, kTypicalLeft, kFourteen);
  ASSERT_TRUE(askToProceed(first, answer, kTypicalLeft, kFourteen));

  ScreenConsole resumed;
  ScriptedKeyboard keys({"", "P"});
  showTitleBox(resumed, kTypicalLeft, kFourteen);
  EXPECT_TRUE(askToProceed(resumed, keys, kTypicalLeft, kFourteen));
  EXPECT_EQ(keys.waits(), 2);
  const auto& events = resumed.events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "<clear>"), 2);
  EXPECT_EQ(resumed.dump(), first.dump());
  EXPECT_EQ(resumed.cursorRow(), 23);
  EXPECT_EQ(resumed.beepCount(), 0);
}

}  // namespace
}  // namespace grt
