#include "platform/buffered_text_file.h"

#include "platform/errors.h"

namespace grt {

TextLine BufferedTextFile::readLine(std::size_t longest) {
  if (atEnd()) throw DataError(name(), "ends before the line that was asked for");
  std::string line;
  bool endedByLineFeed = false;
  // One byte beyond the longest line may still be the CR of its line end.
  while (!endedByLineFeed && line.size() <= longest + 1 && (next_ < end_ || fill())) {
    const char byte = static_cast<char>(buffer_[next_++]);
    if (byte == '\n') {
      endedByLineFeed = true;
    } else {
      line.push_back(byte);
    }
  }
  // A CR counts as part of the line end only right before its LF; a lone CR is the line's own.
  if (endedByLineFeed && line.ends_with('\r')) line.pop_back();
  if (line.size() > longest) {
    line.resize(longest);
    return {std::move(line), true};
  }
  return {std::move(line), false};
}

bool BufferedTextFile::atEnd() { return next_ == end_ && !fill(); }

bool BufferedTextFile::fill() {
  end_ = readSome(buffer_);
  next_ = 0;
  return end_ > 0;
}

}  // namespace grt
