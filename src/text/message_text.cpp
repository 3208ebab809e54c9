/*
 * Words messages from plain values: counts with a fitting noun, comma-grouped digits, joined
 * lists, text broken at blanks for a known console width, and text with control bytes masked. None
 * of these functions keeps state.
 */
#include "text/message_text.h"

namespace grt {

namespace {

// Only exactly 1 takes the singular, so 0 reads "0 cards"; a noun whose plural is not itself plus
// "s" needs `many`.
std::string nounFor(std::int64_t n, std::string_view one, std::string_view many) {
  if (n == 1) return std::string(one);
  return many.empty() ? std::string(one) + "s" : std::string(many);
}

}  // namespace

std::string countOf(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + nounFor(n, one, many);
}

std::string groupedCountOf(std::int64_t n, std::string_view one, std::string_view many) {
  return withThousandsSeparators(n) + " " + nounFor(n, one, many);
}

std::string withThousandsSeparators(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before digit i when the digits from i onward number a multiple of three: in
    // "1234", i = 1 leaves 3, giving "1,234".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return n < 0 ? "-" + text : text;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator,
                   std::string_view lastSeparator) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With two items lastSeparator joins them: {"a", "b"} gives "a and b".
    if (i > 0) text += i + 1 == items.size() && !lastSeparator.empty() ? lastSeparator : separator;
    text += items[i];
  }
  return text;
}

std::string wrappedLines(std::string_view text, std::optional<int> width) {
  if (!width) return std::string(text);
  std::string wrapped;
  for (;;) {
    const std::size_t end = text.find('\n');
    // substr with npos takes the rest, so text without a line end is wrapped whole and a trailing
    // "\n" keeps an empty last line.
    wrapped += wrappedAtWords(text.substr(0, end), *width);
    if (end == std::string_view::npos) return wrapped;
    wrapped += '\n';
    text.remove_prefix(end + 1);
  }
}

std::string wrappedAtWords(std::string_view line, int width) {
  // Width 11 leaves room 10, so "hello world" (11 columns) becomes "hello\nworld"; UTF-8
  // continuation bytes add no column.
  const std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 1;
  auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  std::string wrapped;
  for (;;) {
    std::size_t columns = 0;
    std::size_t cut = std::string_view::npos;  // the last blank that ends a line within the room
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
      if (isContinuation(line[i])) continue;
      // A blank within the room, or the first one after a word too long for it, becomes the break,
      // so such a word stays whole.
      if (line[i] == ' ' && (columns <= room || cut == std::string_view::npos)) cut = i;
      if (++columns > room && cut != std::string_view::npos) break;
    }
    if (i == line.size() || cut == std::string_view::npos) {
      wrapped += line;
      return wrapped;
    }
    const std::size_t next = line.find_first_not_of(' ', cut);
    if (next == std::string_view::npos) {
      wrapped += line;  // only blanks follow: nothing to carry to another line
      return wrapped;
    }
    std::size_t end = cut;
    while (end > 0 && line[end - 1] == ' ') --end;
    wrapped += line.substr(0, end);
    wrapped += '\n';
    line.remove_prefix(next);
  }
}

std::string withoutControlBytes(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

}  // namespace grt
