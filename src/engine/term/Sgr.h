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

// Applies one number; unknown numbers leave the state as it is.
void applySgr(SgrState& s, int number);

}  // namespace orv::term
