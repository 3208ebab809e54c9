/*
 * Rebuilds an 80x25 screen from a byte stream. feed splits the stream into escape sequences,
 * control bytes and UTF-8 glyphs, hands glyphs to put, line feeds to lineFeed and ESC[ sequences
 * to escape. Whatever is cut off at the end of one feed waits in partial_ and goes in front of the
 * next, so a sequence split across feeds reads as one. All methods share the cell grid, the cursor
 * (counted from 1) and the pending wrap.
 */
#include "support/terminal_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace grt::test {

namespace {

const std::string kBlank = " ";

// The length of the UTF-8 sequence that starts with `lead`; 0 for a byte that cannot start one.
std::size_t utf8Length(unsigned char lead) {
  // For example 0xC3 & 0xE0 is 0xC0, a lead of 2 bytes; continuation bytes 0x80 to 0xBF match no
  // case and give 0.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

std::string visible(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    // Control bytes and every byte outside ASCII are shown as hex, ESC as \x1B, so a recorded
    // sequence stays printable in a failure message.
    if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

TerminalScreen::TerminalScreen(std::string_view bytes)
    : cells_(kRows, std::vector<std::string>(kColumns, kBlank)) {
  feed(bytes);
}

void TerminalScreen::feed(std::string_view input) {
  std::string bytes = partial_ + std::string(input);
  partial_.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1B) {
      // ESC [ parameters final; an ESC without '[' is unexpected at once.
      if (at + 1 >= bytes.size()) {
        partial_ = bytes.substr(at);
        return;
      }
      if (bytes[at + 1] == ']') {
        // OSC: up to BEL.
        const std::size_t bell = bytes.find('\a', at + 2);
        if (bell == std::string::npos) {
          partial_ = bytes.substr(at);
          return;
        }
        const std::string command = bytes.substr(at + 2, bell - at - 2);
        // rfind at position 0 tests for a prefix: "2;Hello" records "set Hello", and any other OSC
        // is unexpected.
        if (command.rfind("2;", 0) == 0) {
          titleEvents_.push_back("set " + command.substr(2));
        } else {
          unexpected_.push_back(visible(bytes.substr(at, bell + 1 - at)));
        }
        at = bell + 1;
        continue;
      }
      if (bytes[at + 1] != '[') {
        unexpected_.push_back(visible(bytes.substr(at, 2)));
        at += 2;
        continue;
      }
      std::size_t end = at + 2;
      // The scan stops at the first byte that is neither a digit nor ';' and takes it as the final
      // byte: in ESC[12;5H it stops at 'H'.
      while (end < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
        ++end;
      }
      if (end >= bytes.size()) {
        partial_ = bytes.substr(at);
        return;
      }
      escape(std::string_view(bytes).substr(at, end + 1 - at));
      at = end + 1;
    } else if (byte == '\r') {
      cursorColumn_ = 1;
      wrapPending_ = false;
      ++at;
    } else if (byte == '\n') {
      lineFeed();
      ++at;
    } else if (byte == 0x07) {
      ++beeps_;
      ++at;
    } else if (byte < 0x20 || byte == 0x7F) {
      unexpected_.push_back(visible(bytes.substr(at, 1)));
      ++at;
    } else {
      std::size_t length = utf8Length(byte);
      if (length == 0) {
        unexpected_.push_back("malformed UTF-8 " + visible(bytes.substr(at, 1)));
        ++at;
        continue;
      }
      // Only the lead byte is checked; the bytes after it are taken as they come.
      if (at + length > bytes.size()) {
        partial_ = bytes.substr(at);
        return;
      }
      put(bytes.substr(at, length));
      at += length;
    }
  }
}

void TerminalScreen::put(std::string glyph) {
  // The lazy wrap: only a glyph after one in column 80 moves to column 1 of the next row,
  // scrolling at the bottom.
  if (wrapPending_) {
    cursorColumn_ = 1;
    lineFeed();
    wrapPending_ = false;
  }
  cells_[cursorRow_ - 1][cursorColumn_ - 1] = std::move(glyph);
  if (cursorColumn_ == kColumns) {
    wrapPending_ = true;
  } else {
    ++cursorColumn_;
  }
}

void TerminalScreen::lineFeed() {
  wrapPending_ = false;
  if (cursorRow_ < kRows) {
    ++cursorRow_;
    return;
  }
  // Scrolling drops the top row and adds a blank one at the bottom; the cursor stays on row 25.
  cells_.erase(cells_.begin());
  cells_.emplace_back(kColumns, kBlank);
}

void TerminalScreen::escape(std::string_view sequence) {
  if (sequence == "\x1b[22;0t" || sequence == "\x1b[23;0t") {
    titleEvents_.push_back(sequence == "\x1b[22;0t" ? "keep" : "give back");
    return;  // the screen and the cursor stay as they are
  }
  // Every sequence other than the title stack cancels a pending wrap, even one that turns out
  // unexpected.
  wrapPending_ = false;
  if (sequence == "\x1b[H") {
    cursorRow_ = 1;
    cursorColumn_ = 1;
    return;
  }
  if (sequence == "\x1b[2J") {
    for (auto& row : cells_) std::fill(row.begin(), row.end(), kBlank);
    return;
  }
  int row = 0;
  int column = 0;
  char final = 0;
  std::string text(sequence.substr(2));
  // "12;5H" gives row 12, column 5 and final 'H'; ESC[5H has no ';', so sscanf returns 1 and the
  // sequence is unexpected, as is any position off the screen.
  if (std::sscanf(text.c_str(), "%d;%d%c", &row, &column, &final) == 3 && final == 'H' &&
      row >= 1 && row <= kRows && column >= 1 && column <= kColumns) {
    cursorRow_ = row;
    cursorColumn_ = column;
    return;
  }
  unexpected_.push_back(visible(sequence));
}

std::string TerminalScreen::cells(int r, int first, int last) const {
  std::string text;
  for (int c = first; c <= last; ++c) text += cells_[r - 1][c - 1];
  return text;
}

std::string TerminalScreen::row(int r) const {
  std::string text = cells(r, 1, kColumns);
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row comes
  // back empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TerminalScreen::dump() const {
  std::string text;
  for (int r = 1; r <= kRows; ++r) {
    char number[8];
    // Row numbers are right-aligned in two places: " 1|" up to "25|".
    std::snprintf(number, sizeof number, "%2d|", r);
    text += number + row(r) + "\n";
  }
  return text;
}

}  // namespace grt::test
