#pragma once
// The two character sets the terminal font can show for bytes 128..255: CP437 (the OEM set, also
// used by the face "Terminal") and Windows-1252. Bytes below 128 are ASCII in both.

#include <cstdint>

namespace orv::term {

enum class CodePage { Cp437, Windows1252 };

// The Unicode character shown for a byte.
char16_t toUnicode(uint8_t byte, CodePage page);
// The byte for a Unicode character, or -1 when the code page has none.
int fromUnicode(char32_t ch, CodePage page);

}  // namespace orv::term
