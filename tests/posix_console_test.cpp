#include "platform/posix/posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace grt {
namespace {

// A pipe whose read end never blocks, so a test can see what has reached the descriptor so far.
class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) ADD_FAILURE() << "pipe failed";
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int writeEnd() const { return fds_[1]; }
  std::string drain() const {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Everything a console writes to a pipe, up to and including its destruction.
std::string output(bool smart, bool utf8, const std::function<void(PosixConsole&)>& draw) {
  Pipe pipe;
  {
    PosixConsole console(pipe.writeEnd(), smart, utf8);
    draw(console);
  }
  return pipe.drain();
}

void usageLikeScreen(PosixConsole& console) {
  console.clearScreen();
  console.moveCursor(12, 1);
  console.write("Garden\x1b[2J\a");
  console.writeLine("\x1b]0;title\a");
  console.beep();
}

// A smart console reports its terminal's window, so the program can refuse one that is too small;
// a plain one reports none, whatever its descriptor is.
TEST(PosixConsoleTest, OnlyASmartConsoleReportsItsScreenSize) {
  int master = -1;
  int terminal = -1;
  winsize size{};
  size.ws_col = 60;
  size.ws_row = 20;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
  {
    const std::optional<ScreenSize> smart = PosixConsole(terminal, true, true).screenSize();
    ASSERT_TRUE(smart.has_value());
    EXPECT_EQ(smart->columns, 60);
    EXPECT_EQ(smart->rows, 20);
    EXPECT_FALSE(PosixConsole(terminal, false, true).screenSize().has_value());
  }
  Pipe pipe;
  EXPECT_FALSE(PosixConsole(pipe.writeEnd(), true, true).screenSize().has_value());
  close(terminal);
  close(master);
}

TEST(PosixConsoleTest, PlainOutputHoldsNoEscapeAndNoBel) {
  for (bool utf8 : {false, true}) {
    const std::string out = output(false, utf8, usageLikeScreen);
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "utf8=" << utf8;
    EXPECT_EQ(out.find('\a'), std::string::npos) << "utf8=" << utf8;
  }
  EXPECT_EQ(output(false, false, usageLikeScreen), "Garden?[2J??]0;title?\n");
}

TEST(PosixConsoleTest, PlainScreenChangesOnlyEndAPartLine) {
  const std::string out = output(false, false, [](PosixConsole& console) {
    console.clearScreen();  // at the start of the output: nothing to end
    console.write("abc");
    console.clearScreen();
    console.writeLine("first");
    console.write("x");
    console.moveCursor(12, 1);
    console.moveCursor(12, 1);
    console.writeLine("second");
  });
  EXPECT_EQ(out, "abc\nfirst\nx\nsecond\n");
}

TEST(PosixConsoleTest, SmartOutputCarriesTheCursorSequencesAndOnlyThose) {
  const std::string out = output(true, false, usageLikeScreen);
  EXPECT_EQ(out, "\x1b[H\x1b[2J\x1b[12;1HGarden?[2J??]0;title?\r\n\a");
}

// The window's title: kept on xterm's title stack before the first, set with OSC 2 as plain
// ASCII (a control byte of a name never ends the sequence early), and given back once, by
// restore() too. A plain console writes none of it.
TEST(PosixConsoleTest, OnlyASmartConsoleKeepsSetsAndGivesBackTheWindowsTitle) {
  const std::string smart = output(true, true, [](PosixConsole& console) {
    EXPECT_TRUE(console.windowTitleDue());
    console.showWindowTitle("grtbook-upgrade: cat1.dat\a\x1b\\ \xC3\xA9");
    console.writeLine("Converting");
    console.restore();
    console.restoreWindowTitle();  // given back once only
  });
  EXPECT_EQ(smart,
            "\x1b[22;0t\x1b]2;grtbook-upgrade: cat1.dat??\\ ??\a"
            "Converting\r\n\x1b[23;0t");

  const std::string plain = output(false, true, [](PosixConsole& console) {
    EXPECT_FALSE(console.windowTitleDue());
    console.showWindowTitle("grtbook-upgrade: cat1.dat");
    console.writeLine("Converting");
    console.restore();
  });
  EXPECT_EQ(plain, "Converting\n");
}

TEST(PosixConsoleTest, Utf8ModeDrawsTheBoxCharacters) {
  const std::string out = output(false, true, [](PosixConsole& console) {
    console.write("\xDA\xC4\xBF\xB3");
    console.writeLine("\xC0\xD9\t");
  });
  EXPECT_EQ(out, "┌─┐│└┘○\n");
}

TEST(PosixConsoleTest, AsciiModeDrawsTheBoxWithPlainCharacters) {
  const std::string out = output(false, false, [](PosixConsole& console) {
    console.writeLine("\xDA\xC4\xC4\xBF\xB3\xC0\xD9\x82");
  });
  EXPECT_EQ(out, "+--+|++?\n");
}

TEST(PosixConsoleTest, LinesAndBeepsReachTheDescriptorAtOnce) {
  Pipe pipe;
  PosixConsole console(pipe.writeEnd(), true, false);
  console.write("Press P");
  console.writeLine("...");
  EXPECT_EQ(pipe.drain(), "Press P...\r\n");
  console.beep();
  EXPECT_EQ(pipe.drain(), "\a");
  console.write("partial");
  console.flush();
  EXPECT_EQ(pipe.drain(), "partial");
}

TEST(PosixConsoleTest, AFailingDescriptorDoesNotStopTheRun) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  {
    PosixConsole console(full, true, true);
    EXPECT_NO_THROW({
      console.clearScreen();
      console.writeLine(std::string(10000, 'x'));
      console.beep();
      console.flush();
    });
  }
  close(full);
}

// Sets TERM for one test and puts the old value back.
class TermVariable {
 public:
  explicit TermVariable(const char* value) {
    if (const char* old = getenv("TERM")) old_ = old;
    if (value) {
      setenv("TERM", value, 1);
    } else {
      unsetenv("TERM");
    }
  }
  ~TermVariable() {
    if (old_) {
      setenv("TERM", old_->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(PosixConsoleTest, OnlyATerminalWithAUsefulTermIsSmart) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  const winsize window{24, 80, 0, 0};
  ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &window), 0);
  Pipe pipe;

  struct Case {
    const char* term;
    bool onTerminal;
    bool smart;
  };
  for (const Case& c : {Case{"xterm", true, true}, Case{"dumb", true, false}, Case{"", true, false},
                        Case{nullptr, true, false}, Case{"xterm", false, false}}) {
    TermVariable term(c.term);
    const int fd = c.onTerminal ? terminal : pipe.writeEnd();
    EXPECT_EQ(isSmartTerminal(fd), c.smart)
        << "TERM=" << (c.term ? c.term : "(unset)") << " terminal=" << c.onTerminal;
    // Only the smart console made for the descriptor knows a screen to report.
    EXPECT_EQ(makePosixConsole(fd)->screenSize().has_value(), c.smart);
  }
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace grt
