#pragma once
// Box-drawing and block characters drawn as lines and rectangles that meet the cell's edges, so
// frames stay closed and sharp at any font size (a font's glyphs often leave gaps).

#include <QColor>
#include <QRect>

class QPainter;

namespace orv::gui {

// Draws `ch` into `cell` in `color` when it is one of the lines, corners, tees, crosses (light,
// heavy, double), half and full blocks or shades; false for any other character.
bool drawBoxCharacter(QPainter& p, const QRect& cell, char32_t ch, const QColor& color);

}  // namespace orv::gui
