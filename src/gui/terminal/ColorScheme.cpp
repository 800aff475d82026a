/*
 * Turns an entry's terminal type and colours into a 256-entry table of cell colours, indexed by
 * the attribute byte and filled once by forEntry through build().
 */
#include "gui/terminal/ColorScheme.h"

#include "book/SessionEntry.h"
#include "book/TerminalTypes.h"
#include "prefs/ColorChoice.h"

namespace orv::gui {

using prefs::kPalette;

QColor ColorScheme::fromColorRef(uint32_t ref) {
    // Red is the low byte, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

uint32_t ColorScheme::paletteRef(int index) {
    // The index is masked to 0..15, so 17 reads entry 1.
    return kPalette[static_cast<std::size_t>(index & 15)];
}

QColor ColorScheme::brightened(const QColor& c) {
    if (c.red() == 0 && c.green() == 0 && c.blue() == 0) return QColor(127, 127, 127);
    return QColor(c.red() ? 255 : 0, c.green() ? 255 : 0, c.blue() ? 255 : 0);
}

ColorScheme ColorScheme::forEntry(const book::SessionEntry& entry) {
    ColorScheme s;
    if (book::isColorType(entry.terminal_type))
        s.kind_ = Kind::Palette;
    else if (entry.terminal_type == book::kTty || entry.terminal_type == book::kVt52)
        s.kind_ = Kind::Plain;  // text without attributes
    else
        s.kind_ = Kind::Monochrome;
    // Any nonzero default_colors picks the built-in pair over the entry's own colours.
    if (entry.default_colors != 0)
        s.pair_ = {fromColorRef(kDefaultText), fromColorRef(kDefaultBackground)};
    else
        s.pair_ = {fromColorRef(entry.text_color), fromColorRef(entry.background_color)};
    s.build();
    return s;
}

void ColorScheme::build() {
    for (int attr = 0; attr < 256; ++attr) {
        const int f = attr >> 4;
        const int b = attr & 15;
        CellColors& c = table_[static_cast<std::size_t>(attr)];
        // The Plain kind fills this table too, but cell() never reads it.
        if (kind_ == Kind::Palette) {
            c = {fromColorRef(kPalette[f]), fromColorRef(kPalette[b])};
            continue;
        }
        // A background nibble of 0 is normal video and any other is reverse; either nibble above 7
        // brightens the text colour. So attr 0x70 is plain text on the background, 0xF0 is
        // brightened text, and 0x07 is reversed.
        const bool bright = f > 7 || b > 7;
        if (b == 0)  // normal video
            c = {bright ? brightened(pair_.text) : pair_.text, pair_.background};
        else  // reverse video
            c = {pair_.background, bright ? brightened(pair_.text) : pair_.text};
    }
}

}  // namespace orv::gui
