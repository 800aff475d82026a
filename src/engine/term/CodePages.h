#pragma once
// The single-byte character sets for bytes 128..255: CP437 (the OEM set), Windows-1252,
// ISO-8859-1, ISO-8859-15 and KOI8-R. Bytes below 128 are ASCII in all of them.

#include <cstdint>

#include "book/Charset.h"

namespace orv::term {

enum class CodePage { Cp437, Windows1252, Iso8859_1, Iso8859_15, Koi8R };

// The code page of a single-byte character set; UTF-8 has none (Windows-1252 stands in for the
// byte views, such as display controls).
CodePage codePageOf(book::Charset charset);

// The Unicode character shown for a byte.
char16_t toUnicode(uint8_t byte, CodePage page);
// The byte for a Unicode character, or -1 when the code page has none.
int fromUnicode(char32_t ch, CodePage page);

}  // namespace orv::term
