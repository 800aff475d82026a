/*
 * Edits the colour dialog's pair: channel and palette changes write the selected item's COLORREF
 * and clear the default flag, and store copies the pair and the flag into the entry.
 */
#include "prefs/ColorChoice.h"

#include "book/SessionEntry.h"

namespace orv::prefs {

ColorPair startPair(const book::SessionEntry& entry) {
    if (entry.default_colors != 0) return {};
    return {entry.background_color, entry.text_color};
}

void ColorChoice::setChannel(Channel c, int value) {
    const int r = c == Red ? value : channel(Red);
    const int g = c == Green ? value : channel(Green);
    const int b = c == Blue ? value : channel(Blue);
    // Red 0x10, green 0x20 and blue 0x30 give 0x02302010: each channel is masked to a byte, and
    // the palette-relative bit is added.
    current() =
        static_cast<uint32_t>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16) | kPaletteRelative;
    defaultChosen_ = false;
}

// The byte mask makes the wrap: 255 stepped by +1 gives 0, and 0 stepped by -1 gives 255.
void ColorChoice::step(Channel c, int delta) { setChannel(c, (channel(c) + delta) & 0xFF); }

void ColorChoice::choosePalette(int button) {
    if (button < 1 || button > 16) return;
    current() = kPalette[static_cast<std::size_t>(button - 1)];
    defaultChosen_ = false;
}

void ColorChoice::chooseDefault() {
    pair_ = ColorPair{};
    defaultChosen_ = true;
}

void ColorChoice::store(book::SessionEntry& entry) const {
    entry.text_color = pair_.text;
    entry.background_color = pair_.background;
    entry.default_colors = defaultChosen_ ? 1 : 0;
}

}  // namespace orv::prefs
