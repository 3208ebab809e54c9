#pragma once

// How the program words the texts of its messages: counts with the noun that fits them, lists,
// and bytes that must not reach a terminal. The scan, the conversion, the run, the screens and
// the inspector all word their messages alike, so each rule is written here once, in a room of
// its own that each of them may use and that uses none of them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grt {

// The number and the noun for it: "1 line", "9 lines". `many` is `one` with an "s" when not given.
std::string countOf(std::int64_t n, std::string_view one, std::string_view many = {});

// The same with the digits in groups of three, for counts that may run to thousands:
// "1,234 cards".
std::string groupedCountOf(std::int64_t n, std::string_view one, std::string_view many = {});

// The number with a comma between groups of three digits: "1,234", "32,767".
std::string withThousandsSeparators(std::int64_t n);

// The items with `separator` between two of them, and `lastSeparator` (when given) between the
// last two: {"a", "b", "c"} with ", " and " and " is "a, b and c".
std::string joined(const std::vector<std::string>& items, std::string_view separator,
                   std::string_view lastSeparator = {});

// The line broken into lines ("\n" between them) at blanks, each at most `width` - 1 columns, a
// character of UTF-8 taking one: a console window `width` columns wide then shows every word
// whole, and no line fills the window's width (the line end after a full row would show as an
// empty row). A word longer than that stays whole on a line of its own.
std::string wrappedAtWords(std::string_view line, int width);

// Every line of the text ("\n" after each, the last one's kept as it is) broken as wrappedAtWords
// breaks one, for a console window `width` columns wide; the text as it is without a width (a
// file or a pipe, where no line is broken).
std::string wrappedLines(std::string_view text, std::optional<int> width);

// The text with every control byte (below 0x20, and 0x7F) shown as '?': a file name or a category
// name in a message must not reach the terminal as a control sequence.
std::string withoutControlBytes(std::string_view text);

}  // namespace grt
