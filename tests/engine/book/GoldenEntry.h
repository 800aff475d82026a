#pragma once
// The template entry record as a file image, built byte by byte from the file layout and
// independently of the codec under test.

#include <array>
#include <cstdint>
#include <cstring>

#include "book/SessionEntry.h"

namespace orv::testing {

using Image = std::array<uint8_t, orv::book::kEntryFileSize>;

// Writes a little-endian value of `width` bytes at `off`.
inline void put(Image& img, std::size_t off, std::size_t width, uint64_t v) {
    for (std::size_t i = 0; i < width; ++i) img[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putText(Image& img, std::size_t off, const char* text) {
    std::memcpy(&img[off], text, std::strlen(text));
}

inline Image templateImage() {
    Image img{};
    put(img, 160, 2, 7);
    put(img, 162, 2, 1);
    put(img, 164, 2, 4);
    put(img, 166, 2, 2);  // transfer_protocol ZMODEM
    put(img, 172, 2, 60);
    put(img, 174, 2, 5);
    put(img, 176, 2, 1);      // ascii_strip_lf
    putText(img, 178, "^M");  // ascii_start_char
    put(img, 188, 2, 1);
    put(img, 190, 2, 4);  // terminal_type VT100
    put(img, 192, 2, 3);
    put(img, 2318 + 16, 4, 400);  // font weight
    put(img, 2318 + 23, 1, 1);    // font charset DEFAULT_CHARSET
    put(img, 2318 + 27, 1, 1);    // font pitch and family FIXED_PITCH
    put(img, 2378, 2, 1);         // default_colors
    put(img, 2392, 2, 1);         // autowrap
    put(img, 2396, 2, 1024);      // kermit_packet_size
    put(img, 2400, 2, 1);         // zmodem_escape_control
    put(img, 2402, 2, 1);         // backspace_is_delete
    putText(img, 2410, "vt100");
    put(img, 2434, 2, 24);  // term_height
    return img;
}

}  // namespace orv::testing
