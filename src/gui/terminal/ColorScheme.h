#pragma once
// The colours a cell is drawn in: the 16-entry palette for the colour emulations, the text and
// background pair with reverse video and brightening for the monochrome ones, plain text for the
// emulations without attributes.

#include <QColor>
#include <array>
#include <cstdint>

#include "prefs/ColorChoice.h"

namespace orv::book {
struct SessionEntry;
}

namespace orv::gui {

struct CellColors {
    QColor text;
    QColor background;
    bool operator==(const CellColors&) const = default;
};

class ColorScheme {
  public:
    enum class Kind { Palette, Monochrome, Plain };

    // COLORREF 0x00BBGGRR; the palette-relative flag in the high byte is ignored.
    static QColor fromColorRef(uint32_t ref);
    static uint32_t paletteRef(int index);  // 0..15
    // Each nonzero channel becomes 255; pure black becomes grey 127.
    static QColor brightened(const QColor& c);

    static constexpr uint32_t kDefaultBackground = prefs::kDefaultBackground;
    static constexpr uint32_t kDefaultText = prefs::kDefaultText;

    // The scheme of an entry: its terminal type picks the kind, default_colors the pair.
    static ColorScheme forEntry(const book::SessionEntry& entry);

    Kind kind() const { return kind_; }
    const CellColors& pair() const { return pair_; }
    // Colours of a cell with attribute byte attr (foreground in bits 7..4, background in 3..0).
    const CellColors& cell(uint8_t attr) const {
        return kind_ == Kind::Plain ? pair_ : table_[attr];
    }

  private:
    void build();
    Kind kind_ = Kind::Monochrome;
    CellColors pair_;
    std::array<CellColors, 256> table_;
};

}  // namespace orv::gui
