#pragma once
// UTF-8 encoding of characters taken from the screen's code store.

#include <optional>
#include <string>
#include <string_view>

#include "term/CodePages.h"

namespace orv::term {

// Appends the UTF-8 form of `ch` (U+FFFD for a value that is no character).
void appendUtf8(std::string& out, char32_t ch);

// The characters of UTF-8 text; nothing when it is not well-formed.
std::optional<std::u32string> fromUtf8(std::string_view text);

// Text typed or pasted by the user (UTF-8) in the bytes of a single-byte code page: characters
// it has no byte for become "?". Text that is not well-formed UTF-8 is left as it is.
std::string toCodePage(std::string_view utf8, CodePage page);

inline std::string toUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

}  // namespace orv::term
