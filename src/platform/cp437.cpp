#include "platform/cp437.h"

#include <array>

namespace grt {

namespace {

// One entry per byte, in UTF-8. Byte 0x00 has no picture of its own on a PC screen, it shows as
// an empty cell; 0xFF is the no-break space.
// clang-format off
constexpr std::array<std::string_view, 256> kGlyphs = {
    // 0x00 - 0x1F
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    // 0x20 - 0x7F
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    // 0x80 - 0xFF
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};
// clang-format on

}  // namespace

// The table has 256 entries, so every uint8_t value indexes it and no range check is needed.
std::string_view cp437Glyph(std::uint8_t byte) { return kGlyphs[byte]; }

char cp437AsciiFallback(std::uint8_t byte) {
  switch (byte) {
    case 218:  // ┌
    case 191:  // ┐
    case 192:  // └
    case 217:  // ┘
      return '+';
    case 196:  // ─
      return '-';
    case 179:  // │
      return '|';
    default:
      break;
  }
  // Every byte but the six box pieces reaches this line. Bytes 0x00 to 0x1F, 0x7F and 0x80 upward
  // become '?', so 0x41 stays 'A' while 0x82 (é) becomes '?'.
  if (byte < 0x20 || byte >= 0x7F) return '?';
  return static_cast<char>(byte);
}

std::string translateCp437(std::string_view text, bool utf8) {
  std::string out;
  // No glyph in the table is longer than three UTF-8 bytes, so this reserve is never outgrown.
  out.reserve(utf8 ? text.size() * 3 : text.size());
  for (char c : text) {
    // The cast comes first because a plain char may be signed, and a negative value would index
    // outside the table.
    const auto byte = static_cast<std::uint8_t>(c);
    if (utf8) {
      out += cp437Glyph(byte);
    } else {
      out += cp437AsciiFallback(byte);
    }
  }
  return out;
}

}  // namespace grt
