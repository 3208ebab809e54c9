#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace grt {

// The door's texts are code page 437 bytes. A terminal gets them either as UTF-8, each byte as the
// glyph it shows on a PC screen, or as plain ASCII with a stand-in for every byte ASCII lacks.
// Neither form ever passes a control byte through: a category name holding ESC [ 2 J or BEL is
// shown, not obeyed.

// The UTF-8 of the glyph that code page 437 shows for a byte. Bytes 0x01 to 0x1F and 0x7F are the
// PC's pictures (a tab is a circle), 0x00 is a blank.
std::string_view cp437Glyph(std::uint8_t byte);

// The byte's stand-in on an ASCII-only terminal: the box corners become '+', the horizontal line
// '-', the vertical line '|', every other byte outside printable ASCII '?'.
char cp437AsciiFallback(std::uint8_t byte);

// The whole text in UTF-8 (utf8 true) or in the ASCII fallback (utf8 false).
std::string translateCp437(std::string_view text, bool utf8);

}  // namespace grt
