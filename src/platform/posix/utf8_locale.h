#pragma once

namespace grt {

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) asks for UTF-8: then code page 437 text is
// shown in its own glyphs, else in the ASCII fallback. Adopts the environment's locale with
// setlocale(LC_ALL, "") on the first call only.
bool localeIsUtf8();

}  // namespace grt
