#include "platform/buffered_text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace grt {
namespace {

// A file whose bytes arrive a few at a time, as a read from a pipe or a slow disk may bring them,
// so that a line end can fall across two reads.
class ChunkedTextFile : public BufferedTextFile {
 public:
  ChunkedTextFile(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}

  const std::string& name() const override { return name_; }
  void close() override {}
  std::size_t bytesRead() const { return done_; }

 private:
  std::size_t readSome(std::span<std::uint8_t> buffer) override {
    const std::size_t n = std::min({chunk_, buffer.size(), bytes_.size() - done_});
    std::memcpy(buffer.data(), bytes_.data() + done_, n);
    done_ += n;
    return n;
  }

  std::string name_ = "door.cfg";
  std::string bytes_;
  std::size_t chunk_;
  std::size_t done_ = 0;
};

std::vector<std::string> allLines(TextFile& file) {
  std::vector<std::string> lines;
  while (!file.atEnd()) lines.push_back(file.readLine(100).text);
  return lines;
}

TEST(BufferedTextFileTest, LinesEndAtLineFeedOrCarriageReturnLineFeedHoweverTheReadsFall) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  for (const Case& c : {
           Case{"", {}},
           Case{"\n", {""}},
           Case{"one\r\ntwo\nthree", {"one", "two", "three"}},
           Case{"a lone\rCR stays\r\n\n", {"a lone\rCR stays", ""}},
           Case{"last line ends in CR\r", {"last line ends in CR\r"}},
           Case{"\r\n\r\n", {"", ""}},
       }) {
    for (std::size_t chunk : {1, 2, 3, 65536}) {
      ChunkedTextFile file(c.bytes, chunk);
      EXPECT_EQ(allLines(file), c.lines) << "chunks of " << chunk << " bytes";
    }
  }
}

TEST(BufferedTextFileTest, ALineAskedForPastTheEndNamesTheFile) {
  ChunkedTextFile file("only\n", 2);
  EXPECT_EQ(file.readLine(100).text, "only");
  try {
    file.readLine(100);
    ADD_FAILURE() << "read a line past the end";
  } catch (const DataError& error) {
    EXPECT_EQ(error.fileName(), "door.cfg");
    EXPECT_EQ(error.problem(), "ends before the line that was asked for");
  }
}

// A line is cut after the bytes asked for, and nothing of it beyond them is read; a line end right
// behind them, CR LF included, leaves it whole.
TEST(BufferedTextFileTest, ALineLongerThanAskedForIsCutWithoutReadingItsRest) {
  struct Case {
    std::string bytes;
    TextLine line;
  };
  for (const Case& c : {
           Case{"12345\r\nnext", {"12345", false}},
           Case{"12345\nnext", {"12345", false}},
           Case{"12345", {"12345", false}},
           Case{"123456\nnext", {"12345", true}},
           Case{"12345\r", {"12345", true}},  // a lone CR is the line's own byte
           Case{"12345\rx\n", {"12345", true}},
       }) {
    for (std::size_t chunk : {1, 3, 65536}) {
      ChunkedTextFile file(c.bytes, chunk);
      TextLine line = file.readLine(5);
      EXPECT_EQ(line.text, c.line.text) << c.bytes << ", chunks of " << chunk;
      EXPECT_EQ(line.cut, c.line.cut) << c.bytes << ", chunks of " << chunk;
    }
  }
  // A line of ten million bytes, read through a buffer's worth and no further.
  ChunkedTextFile huge(std::string(10'000'000, 'x'), 65536);
  TextLine line = huge.readLine(4096);
  EXPECT_TRUE(line.cut);
  EXPECT_EQ(line.text.size(), 4096u);
  EXPECT_LE(huge.bytesRead(), 65536u);
}

}  // namespace
}  // namespace grt
