/*
 * Tests the POSIX keyboard three ways: the functions that split raw terminal input into keys and
 * turn a key into its text, a PosixKeyboard on a pipe or on a pseudo-terminal opened in this
 * process, and a built probe program run at a pseudo-terminal through PtyRunner. On a pipe every
 * byte is a key of its own. On a terminal the keyboard turns off line editing and echo but keeps
 * signals, joins an escape sequence into one key, and puts the terminal back when restored or
 * destroyed. The end of input and a hang-up both make waitKey return nullopt, on a second call
 * too.
 */
#include "platform/posix/posix_keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/built_programs.h"
#include "support/pty_runner.h"

namespace grt::test {
namespace {

using namespace std::string_literals;

// It is used only as a poll timeout, so it lengthens failing runs alone.
constexpr int kPatienceMilliseconds = 20000;  // generous: the test machine may be busy

// ---- Splitting terminal input into keys ----

struct SplitCase {
  std::string bytes;
  // False when no more bytes can come, so an unfinished sequence must be taken as a key now.
  bool moreMayFollow;
  // Length of the first key in bytes, or 0 when it cannot be told yet.
  std::size_t expected;
};

TEST(NextKeyLength, SplitsTerminalInputIntoKeys) {
  const SplitCase cases[] = {
      {"", true, 0},
      {"p", true, 1},
      {"pq", true, 1},
      {"\x1b[A", true, 3},      // cursor up
      {"\x1b[Ap", true, 3},     // a key typed right after a cursor key is a key of its own
      {"\x1bOP", true, 3},      // F1
      {"\x1b[15~", true, 5},    // F5
      {"\x1b[1;5C", true, 6},   // Ctrl+cursor right
      {"\x1b[[A", true, 4},     // F1 on the Linux console
      {"\x1bx", true, 2},       // Alt+x
      {"\x1b\x1b[A", true, 1},  // Escape, then cursor up
      {"\x1b", true, 0},        // Escape, or the start of a sequence: not yet known
      {"\x1b", false, 1},       // Escape alone
      {"\x1b[", true, 0},       // a sequence still arriving
      {"\x1b[1", true, 0},      //
      {"\x1b[", false, 2},      // a sequence cut short is still one key
      {"\x1b[1\x03", true, 3},  // a control character ends it
      {"\x1b[" + std::string(30, '1'), true, 16},  // endless parameters are cut off
  };
  // Only the first key's length is returned, so bytes after it never change the answer; the
  // 30-digit case stops at 16 bytes, ESC, [ and 14 digits.
  for (const SplitCase& c : cases) {
    EXPECT_EQ(nextKeyLength(c.bytes, c.moreMayFollow), c.expected)
        << "bytes " << ::testing::PrintToString(c.bytes);
  }
}

TEST(KeyText, KeysWithoutACharacterAreTwoCharactersThatNeverAnswerP) {
  EXPECT_EQ(keyText("p"), "p");
  EXPECT_EQ(keyText("\x1b"), "\x1b");
  // A key without a character of its own becomes a zero byte and the sequence's last byte. The s
  // suffix keeps that zero, where a C string would end.
  EXPECT_EQ(keyText("\x1b[A"), "\0A"s);
  // Each of these ends in P or p; its two-character text keeps it from matching either letter.
  for (std::string sequence : {"\x1bOP", "\x1bOp", "\x1b[P", "\x1bp", "\x1bP"}) {
    std::string text = keyText(sequence);
    EXPECT_EQ(text.size(), 2u) << sequence.substr(1);
    EXPECT_NE(text, "P");
    EXPECT_NE(text, "p");
  }
}

// ---- A keyboard on a pipe: each byte a key, then the end ----

struct PipeEnds {
  // Stays -1 until pipe() succeeds; the test checks readEnd before use.
  int readEnd = -1;
  int writeEnd = -1;
  PipeEnds() {
    int ends[2];
    if (pipe(ends) == 0) {
      readEnd = ends[0];
      writeEnd = ends[1];
    }
  }
  ~PipeEnds() {
    if (readEnd >= 0) close(readEnd);
    closeWriteEnd();
  }
  // Closing the write end is how a test ends the input; setting it to -1 keeps the destructor from
  // closing it twice.
  void closeWriteEnd() {
    if (writeEnd >= 0) close(writeEnd);
    writeEnd = -1;
  }
};

TEST(PosixKeyboardOnAPipe, EachByteIsAKeyAndTheEndOfInputEndsTheWait) {
  PipeEnds pipe;
  ASSERT_GE(pipe.readEnd, 0);
  PosixKeyboard keyboard(pipe.readEnd);

  // Four bytes written at once still come back as four keys, because on a pipe no sequence is
  // joined.
  ASSERT_EQ(write(pipe.writeEnd, "p\x1b[A", 4), 4);
  EXPECT_EQ(keyboard.waitKey(), "p");
  EXPECT_EQ(keyboard.waitKey(), "\x1b");
  EXPECT_EQ(keyboard.waitKey(), "[");
  EXPECT_EQ(keyboard.waitKey(), "A");

  // No byte is left over, and the end stays the end.
  pipe.closeWriteEnd();
  EXPECT_EQ(keyboard.waitKey(), std::nullopt);
  EXPECT_EQ(keyboard.waitKey(), std::nullopt);
}

// ---- A keyboard on a real pseudo-terminal, in this process ----

class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // On failure both ends are -1, which each test checks through slave() before use.
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) master_ = slave_ = -1;
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  ~Pty() {
    closeMaster();
    if (slave_ >= 0) close(slave_);
  }

  int master() const { return master_; }
  int slave() const { return slave_; }
  void closeMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Writing to the master end is typing at the terminal. An ASSERT failure here returns from this
  // method only, not from the calling test.
  void type(const std::string& keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Read from the slave end, the one the keyboard changes; if tcgetattr fails every field stays
  // zero.
  termios attributes() const {
    termios attributes{};
    tcgetattr(slave_, &attributes);
    return attributes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

bool readable(int fd, int timeoutMilliseconds) {
  pollfd input{fd, POLLIN, 0};
  // poll returns 1 only when this one descriptor is readable in time; a timeout of 0 checks
  // without waiting.
  return poll(&input, 1, timeoutMilliseconds) == 1;
}

TEST(PosixKeyboardOnATerminal, TakesKeysOneByOneWithoutEchoUntilRestored) {
  Pty pty;
  ASSERT_GE(pty.slave(), 0);
  termios before = pty.attributes();
  ASSERT_TRUE(before.c_lflag & ICANON);
  ASSERT_TRUE(before.c_lflag & ECHO);
  {
    PosixKeyboard keyboard(pty.slave());
    termios during = pty.attributes();
    EXPECT_FALSE(during.c_lflag & ICANON);
    EXPECT_FALSE(during.c_lflag & ECHO);
    EXPECT_TRUE(during.c_lflag & ISIG) << "Ctrl-C must still interrupt";
    // VMIN 1 means a read returns once it has at least one byte.
    EXPECT_EQ(during.c_cc[VMIN], 1);
    EXPECT_EQ(during.c_oflag, before.c_oflag) << "output is written as before";

    // A second restore must change nothing.
    keyboard.restore();
    keyboard.restore();
    termios after = pty.attributes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);

    // Someone else changes the terminal after the restore: the keyboard's end leaves it alone.
    termios changed = after;
    changed.c_lflag &= ~ECHO;
    tcsetattr(pty.slave(), TCSANOW, &changed);
  }
  // The destroyed keyboard left the later change in place, so its destructor restores only when
  // restore has not already run.
  EXPECT_FALSE(pty.attributes().c_lflag & ECHO);
}

TEST(PosixKeyboardOnATerminal, TheEndOfTheKeyboardRestoresTheTerminal) {
  Pty pty;
  ASSERT_GE(pty.slave(), 0);
  tcflag_t before = pty.attributes().c_lflag;
  { PosixKeyboard keyboard(pty.slave()); }
  EXPECT_EQ(pty.attributes().c_lflag, before);
}

TEST(PosixKeyboardOnATerminal, AKeyTypedBeforeTheSwitchStillAnswers) {
  Pty pty;
  ASSERT_GE(pty.slave(), 0);
  // p is typed while the terminal still edits lines, before any keyboard exists.
  pty.type("p");
  // The terminal echoes the key once it holds it, in its line-editing mode.
  ASSERT_TRUE(readable(pty.master(), kPatienceMilliseconds));
  char echo = 0;
  ASSERT_EQ(read(pty.master(), &echo, 1), 1);
  ASSERT_EQ(echo, 'p');

  PosixKeyboard keyboard(pty.slave());
  // The switch must keep bytes already queued; without line editing, p is readable though no line
  // end followed it.
  ASSERT_TRUE(readable(pty.slave(), kPatienceMilliseconds)) << "the switch threw the key away";
  EXPECT_EQ(keyboard.waitKey(), "p");
}

TEST(PosixKeyboardOnATerminal, RestoringDiscardsKeysNotYetRead) {
  Pty pty;
  ASSERT_GE(pty.slave(), 0);
  PosixKeyboard keyboard(pty.slave());
  pty.type("abc");
  ASSERT_TRUE(readable(pty.slave(), kPatienceMilliseconds));
  // restore throws away keys typed but not read, so they cannot reach whatever reads the terminal
  // next.
  keyboard.restore();

  termios keyAtATime = pty.attributes();
  keyAtATime.c_lflag &= ~ICANON;
  keyAtATime.c_cc[VMIN] = 1;
  keyAtATime.c_cc[VTIME] = 0;
  // In key-at-a-time mode any byte still queued would be readable at once, so poll with no wait
  // proves none is left.
  tcsetattr(pty.slave(), TCSANOW, &keyAtATime);
  EXPECT_FALSE(readable(pty.slave(), 0)) << "the keys would reach the shell";
}

struct KeysCase {
  std::string typed;
  std::vector<std::string> keys;
};

TEST(PosixKeyboardOnATerminal, AnEscapeSequenceIsOneKeyAndEscapeAloneIsAnother) {
  const KeysCase cases[] = {
      {"p", {"p"}},         {"\x1b[A", {"\0A"s}},
      {"\x1bOP", {"\0P"s}}, {"\x1b[15~p", {"\0~"s, "p"}},
      {"\x1b", {"\x1b"}},   {"\x1b\x1b[B", {"\x1b", "\0B"s}},
  };
  // Each case gets a fresh pseudo-terminal, so bytes of one cannot reach the next.
  for (const KeysCase& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave(), 0);
    PosixKeyboard keyboard(pty.slave());
    pty.type(c.typed);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < c.keys.size(); ++i)
      keys.push_back(keyboard.waitKey().value_or("?"));
    EXPECT_EQ(keys, c.keys) << "typed " << ::testing::PrintToString(c.typed);
    // Nothing of the sequences is left over to count as a key of its own.
    pty.closeMaster();
    EXPECT_EQ(keyboard.waitKey(), std::nullopt) << "typed " << ::testing::PrintToString(c.typed);
  }
}

TEST(PosixKeyboardOnATerminal, AHungUpTerminalEndsTheInput) {
  Pty pty;
  ASSERT_GE(pty.slave(), 0);
  PosixKeyboard keyboard(pty.slave());
  // The hang-up comes before any read, and waitKey must return instead of blocking.
  pty.closeMaster();
  EXPECT_EQ(keyboard.waitKey(), std::nullopt);
  EXPECT_EQ(keyboard.waitKey(), std::nullopt);
}

// ---- The keyboard in a program of its own, at a real terminal ----

PtyProgram probe(std::vector<std::string> arguments, Streams streams = Streams::terminal) {
  // TERM and LC_ALL are fixed, so the probe does not depend on the test runner's environment.
  return PtyProgram{
      keyProbeProgram(), std::move(arguments), "", {"TERM=xterm", "LC_ALL=C"}, streams};
}

// Both must be on, as a restored terminal has them.
bool lineEditingAndEcho(const termios& attributes) {
  return (attributes.c_lflag & ICANON) && (attributes.c_lflag & ECHO);
}

class KeyProbe : public ::testing::Test {
 protected:
  // The test fails here, before any runner starts, when keyProbeProgram throws.
  void SetUp() override { ASSERT_NO_THROW(keyProbeProgram()); }
};

TEST_F(KeyProbe, AKeyTypedBeforeTheProgramReadsAnswersAndIsNotEchoed) {
  // Z is typed after armed and before ready, while the probe has not yet read. It must come back
  // as key 5a, the hex of Z, with no Z in the output, so it was neither echoed nor lost.
  PtyRunner runner(probe({"--await-key", "1"}));
  ASSERT_TRUE(runner.waitForOutput("armed")) << runner.output();
  runner.type("Z");
  ASSERT_TRUE(runner.waitForOutput("ready")) << runner.output();
  ASSERT_TRUE(runner.waitForOutput("key 5a")) << runner.output();
  std::optional<ExitStatus> status = runner.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 0) << status->describe();
  EXPECT_EQ(runner.output().find('Z'), std::string::npos) << runner.output();
  EXPECT_TRUE(lineEditingAndEcho(runner.terminalAttributes()));
}

TEST_F(KeyProbe, CursorAndFunctionKeysAreOneKeyAndEscapeAloneIsOne) {
  // Keys are shown in hex: one byte for a plain key, two for a joined sequence, whose first byte
  // is zero.
  const std::pair<std::string, std::string> keys[] = {
      {"\x1b[A", "key 0041\r\n"},    // cursor up
      {"\x1b", "key 1b\r\n"},        // Escape alone
      {"\x1bOP", "key 0050\r\n"},    // F1
      {"\x1b[15~", "key 007e\r\n"},  // F5
      {"p", "key 70\r\n"},
  };
  // The probe is given the number of keys and exits after the last.
  PtyRunner runner(probe({std::to_string(std::size(keys))}));
  ASSERT_TRUE(runner.waitForOutput("ready\r\n")) << runner.output();
  for (const auto& [typed, shown] : keys) {
    // Each key waits for the one before to be shown, so that none runs into the next.
    runner.type(typed);
    ASSERT_TRUE(runner.waitForOutput(shown)) << runner.output();
  }
  std::optional<ExitStatus> status = runner.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 0) << status->describe();
  EXPECT_TRUE(lineEditingAndEcho(runner.terminalAttributes()));
}

struct InterruptCase {
  const char* name;
  const char* typed;  // the key typed at the terminal; nullptr: the signal is sent
  int signalNumber;
};

TEST_F(KeyProbe, AnInterruptWhileWaitingRestoresTheTerminalAndDiesByTheSignal) {
  const InterruptCase cases[] = {
      {"Ctrl-C", "\x03", SIGINT},
      {"Ctrl-\\", "\x1c", SIGQUIT},
      {"SIGTERM", nullptr, SIGTERM},
      {"SIGHUP", nullptr, SIGHUP},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyRunner runner(probe({}));
    ASSERT_TRUE(runner.waitForOutput("ready\r\n")) << runner.output();
    // While waiting, the terminal is out of line-editing mode, so the check after the exit shows
    // the signal path restored it.
    EXPECT_FALSE(lineEditingAndEcho(runner.terminalAttributes()));

    if (c.typed != nullptr) {
      runner.type(c.typed);
    } else {
      runner.sendSignal(c.signalNumber);
    }
    std::optional<ExitStatus> status = runner.waitForExit();
    ASSERT_TRUE(status) << "still running; output: " << runner.output();
    // The probe must die by the very signal, so restoring the terminal must not turn it into an
    // ordinary exit.
    EXPECT_EQ(status->signalNumber, c.signalNumber) << status->describe();
    EXPECT_TRUE(lineEditingAndEcho(runner.terminalAttributes()));
    // Nothing past ready may be written, beyond what withoutEmulatorReports strips.
    EXPECT_EQ(withoutEmulatorReports(runner.output()), "ready\r\n");
  }
}

TEST_F(KeyProbe, FromAPipeEachByteIsAKeyUntilTheInputEnds) {
  // pipedInput pipes only the input; pipes pipes the output too, whose lines then end in LF
  // instead of CR LF.
  for (Streams streams : {Streams::pipedInput, Streams::pipes}) {
    SCOPED_TRACE(streams == Streams::pipes ? "output to a pipe" : "output to the terminal");
    PtyRunner runner(probe({}, streams));
    ASSERT_TRUE(runner.waitForOutput("ready")) << runner.output();
    // The four bytes come back as four keys, 70, 1b, 5b and 41, since input from a pipe joins no
    // sequence.
    runner.sendInput("p\x1b[A");
    ASSERT_TRUE(runner.waitForOutput("key 41")) << runner.output();
    // Closing the input ends it; the probe then prints END and exits 0.
    runner.closeInput();
    ASSERT_TRUE(runner.waitForOutput("END")) << runner.output();

    std::optional<ExitStatus> status = runner.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->exitCode, 0) << status->describe() << runner.errorOutput();
    std::string lineEnd = streams == Streams::pipes ? "\n" : "\r\n";
    EXPECT_EQ(runner.output(), "ready" + lineEnd + "key 70" + lineEnd + "key 1b" + lineEnd +
                                   "key 5b" + lineEnd + "key 41" + lineEnd + "END" + lineEnd);
    // Nothing may go to standard error in either mode.
    EXPECT_EQ(runner.errorOutput(), "");
  }
}

}  // namespace
}  // namespace grt::test
