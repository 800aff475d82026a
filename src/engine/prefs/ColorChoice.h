#pragma once
// The colour dialog's working state: a background and text pair of COLORREF values (0x00BBGGRR),
// the selected item, red/green/blue channels stepped with wrap-around, the 16-colour palette and
// the built-in default pair.

#include <array>
#include <cstdint>

namespace orv::book {
struct SessionEntry;
}

namespace orv::prefs {

// Buttons 1..16 of the palette, as COLORREF values.
inline constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x00007F, 0x007F00, 0x007F7F, 0x7F0000, 0x7F007F, 0x7F7F00, 0xBFBFBF,
    0x7F7F7F, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};
inline constexpr uint32_t kDefaultBackground = 0x000000;
inline constexpr uint32_t kDefaultText = 0xC0C0C0;
// Carried by a colour set with the scroll bars (the palette-relative RGB form).
inline constexpr uint32_t kPaletteRelative = 0x02000000;

struct ColorPair {
    uint32_t background = kDefaultBackground;
    uint32_t text = kDefaultText;
    bool operator==(const ColorPair&) const = default;
};

// The pair the colour dialog starts from: the built-in pair while default_colors is set, else the
// entry's own colours.
ColorPair startPair(const book::SessionEntry& entry);

class ColorChoice {
  public:
    enum Item { Background = 0, WindowText = 1 };
    enum Channel { Red = 0, Green = 1, Blue = 2 };

    explicit ColorChoice(ColorPair start) : pair_(start) {}

    void select(Item item) { item_ = item; }
    Item selected() const { return item_; }
    uint32_t color() const { return item_ == Background ? pair_.background : pair_.text; }
    // 0..255 of the selected item's colour.
    int channel(Channel c) const { return static_cast<int>((color() >> (8 * c)) & 0xFF); }

    // A line arrow: one step, wrapping within a byte (below 0 is 255, above 255 is 0).
    void step(Channel c, int delta);
    // The thumb released at a position 0..255.
    void setChannel(Channel c, int value);
    // Palette button 1..16.
    void choosePalette(int button);
    // "Default": the built-in pair.
    void chooseDefault();

    const ColorPair& pair() const { return pair_; }
    bool defaultChosen() const { return defaultChosen_; }
    // OK: text_color, background_color and default_colors of the record.
    void store(book::SessionEntry& entry) const;

  private:
    uint32_t& current() { return item_ == Background ? pair_.background : pair_.text; }
    ColorPair pair_;
    Item item_ = Background;
    bool defaultChosen_ = false;
};

}  // namespace orv::prefs
