/*
 * Draws box-drawing and block characters as filled rectangles. drawBoxCharacter looks the
 * character up in a table of arm weights and draws each arm from the cell's centre to its edge
 * with arm(). On a miss it tries the block and shade switch. Bar widths scale with the cell
 * height, so one table serves every font size.
 */
#include "gui/terminal/BoxDrawing.h"

#include <QPainter>
#include <algorithm>
#include <array>

namespace orv::gui {

namespace {

// The weight of each arm from the cell's centre: none, light, heavy or double.
enum Arm : uint8_t { N = 0, L = 1, H = 2, D = 3 };
struct Arms {
    char32_t ch;
    Arm up, right, down, left;
};

// The table is searched row by row; a character not listed falls through to the block switch
// below.
constexpr std::array<Arms, 33> kLines = {{
    {0x2500, N, L, N, L}, {0x2501, N, H, N, H}, {0x2502, L, N, L, N}, {0x2503, H, N, H, N},
    {0x250C, N, L, L, N}, {0x250F, N, H, H, N}, {0x2510, N, N, L, L}, {0x2513, N, N, H, H},
    {0x2514, L, L, N, N}, {0x2517, H, H, N, N}, {0x2518, L, N, N, L}, {0x251B, H, N, N, H},
    {0x251C, L, L, L, N}, {0x2523, H, H, H, N}, {0x2524, L, N, L, L}, {0x252B, H, N, H, H},
    {0x252C, N, L, L, L}, {0x2533, N, H, H, H}, {0x2534, L, L, N, L}, {0x253B, H, H, N, H},
    {0x253C, L, L, L, L}, {0x254B, H, H, H, H}, {0x2550, N, D, N, D}, {0x2551, D, N, D, N},
    {0x2554, N, D, D, N}, {0x2557, N, N, D, D}, {0x255A, D, D, N, N}, {0x255D, D, N, N, D},
    {0x2560, D, D, D, N}, {0x2563, D, N, D, D}, {0x2566, N, D, D, D}, {0x2569, D, D, N, D},
    {0x256C, D, D, D, D},
}};

// One arm from the centre to the edge: a bar `thick` wide, or two thin bars `gap` apart.
void arm(QPainter& p, const QRect& c, Arm a, bool vertical, bool towardsEnd, int thin,
         const QColor& color) {
    if (a == N) return;
    const int cx = c.left() + c.width() / 2, cy = c.top() + c.height() / 2;
    // Heavy is always at least one pixel wider than light: thin 1 gives 2, and thin 3 gives 6.
    const int thick = a == H ? std::max(thin * 2, thin + 1) : thin;
    auto bar = [&](int offset, int width) {
        if (vertical) {
            const int x = cx - width / 2 + offset;
            // An arm towards the start runs from the edge to past the centre by its own width, so
            // it overlaps the crossing arm and corners close. An arm towards the end runs from the
            // centre to the edge inclusive.
            const int y0 = towardsEnd ? cy : c.top();
            const int y1 = towardsEnd ? c.bottom() + 1 : cy + width;
            p.fillRect(QRect(x, y0, width, y1 - y0), color);
        } else {
            const int y = cy - width / 2 + offset;
            const int x0 = towardsEnd ? cx : c.left();
            const int x1 = towardsEnd ? c.right() + 1 : cx + width;
            p.fillRect(QRect(x0, y, x1 - x0, width), color);
        }
    };
    if (a == D) {
        // A double line is two thin bars either side of the centre. For a 32-pixel cell, thin is 2
        // and gap 4, so the bars sit at offsets -4 and +4. The gap never drops below 2, so the
        // bars stay apart.
        const int gap = std::max(2, thin * 2);
        bar(-gap, thin);
        bar(gap, thin);
    } else {
        bar(0, thick);
    }
}

}  // namespace

bool drawBoxCharacter(QPainter& p, const QRect& c, char32_t ch, const QColor& color) {
    // One pixel per 16 of cell height, but at least 1: a 20-pixel cell gives 1, a 32-pixel cell
    // gives 2.
    const int thin = std::max(1, c.height() / 16);
    for (const Arms& a : kLines) {
        if (a.ch != ch) continue;
        arm(p, c, a.up, true, false, thin, color);
        arm(p, c, a.down, true, true, thin, color);
        arm(p, c, a.left, false, false, thin, color);
        arm(p, c, a.right, false, true, thin, color);
        return true;
    }
    const int halfW = c.width() / 2, halfH = c.height() / 2;
    switch (ch) {
        case 0x2580:  // upper half block
            p.fillRect(QRect(c.left(), c.top(), c.width(), halfH), color);
            return true;
        case 0x2584:  // lower half block
            // The lower half takes the remaining rows, so odd heights stay covered: height 17
            // gives 8 rows above and 9 below.
            p.fillRect(QRect(c.left(), c.top() + halfH, c.width(), c.height() - halfH), color);
            return true;
        case 0x2588:  // full block
            p.fillRect(c, color);
            return true;
        case 0x258C:  // left half block
            p.fillRect(QRect(c.left(), c.top(), halfW, c.height()), color);
            return true;
        case 0x2590:  // right half block
            p.fillRect(QRect(c.left() + halfW, c.top(), c.width() - halfW, c.height()), color);
            return true;
        case 0x2591:  // shades: the colour over the background at a quarter, half, three quarters
        case 0x2592:
        case 0x2593: {
            QColor shade = color;
            // Alpha rises a quarter per step past 0x2590, giving 0.25, 0.5 and 0.75 for the three
            // shades.
            shade.setAlphaF(0.25f * static_cast<float>(ch - 0x2590));
            p.fillRect(c, shade);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace orv::gui
