#pragma once
// Select Graphic Rendition: how one SGR number turns the current attribute into the next.
// Attribute byte: foreground index in bits 7..4 (8..15 = bright), background index in bits 3..0.

#include <cstdint>

namespace orv::term {

struct SgrState {
    uint8_t attr = 0x70;
    bool bold = false;
    bool reverse = false;
};

namespace sgr_detail {
constexpr uint8_t kNormal = 0x70;
inline uint8_t fg(uint8_t a) { return a >> 4; }
inline uint8_t bg(uint8_t a) { return a & 0x0F; }
inline uint8_t make(int f, int b) { return static_cast<uint8_t>(((f & 0x0F) << 4) | (b & 0x0F)); }
}  // namespace sgr_detail

// Applies one number; unknown numbers leave the state as it is. Inline: SGR runs are frequent.
inline void applySgr(SgrState& s, int n) {
    using namespace sgr_detail;
    uint8_t a = s.attr;
    if (n == 0) {
        s.reverse = false;
        s.bold = false;
        a = kNormal;
    } else if (n == 1 || n == 4 || n == 5) {  // underline and blink are shown as bold
        s.bold = true;
        a = make(fg(a) < 8 ? fg(a) + 8 : fg(a), bg(a));
    } else if (n == 7) {
        s.reverse = true;
        a = make(bg(a), fg(a));
    } else if (n == 8) {  // concealed
        a = make(bg(a), bg(a));
    } else if (n == 22 || n == 24 || n == 25) {
        s.bold = false;
        a = s.reverse ? 0x07 : kNormal;
    } else if (n == 27) {
        s.reverse = false;
        a = s.bold ? 0xF0 : kNormal;
    } else if (n >= 30 && n <= 37) {
        a = make(n - 30 + (s.bold ? 8 : 0), bg(a));
    } else if (n >= 40 && n <= 47) {
        a = make(fg(a), n - 40);
    }
    s.attr = a;
}

}  // namespace orv::term
