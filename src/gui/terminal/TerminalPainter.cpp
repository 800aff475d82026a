/*
 * Draws the shown rows of a ScreenModel onto a QPainter on a fixed cell grid taken from the font.
 * setFont measures the cell and then reruns setCodePage, which maps each of the 256 byte values to
 * a glyph and shows bytes below 32 as spaces. paint clears the clip, calls paintRow for each view
 * row the clip meets, and then draws the caret. paintRow groups neighbouring cells with equal
 * colours into runs for drawRun, and gives code-store characters and box glyphs cells of their own
 * through drawCell.
 */
#include "gui/terminal/TerminalPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <string>

#include "gui/terminal/BoxDrawing.h"
#include "term/ScreenModel.h"

namespace orv::gui {

namespace {

// Complements each colour channel for selection marks; the result is opaque.
QColor inverted(const QColor& c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

// Covers the Unicode box drawing and block element range, U+2500 to U+259F.
bool isBoxGlyph(QChar g) { return g.unicode() >= 0x2500 && g.unicode() <= 0x259F; }

}  // namespace

void TerminalPainter::setFont(const QFont& font) {
    font_ = font;
    const QFontMetrics fm(font_);
    // The width of 'M' becomes the cell width; the minimum of 1 keeps divisions by the cell size
    // from dividing by zero.
    cellW_ = std::max(1, fm.horizontalAdvance(QChar('M')));
    cellH_ = std::max(1, fm.height() + std::max(0, fm.leading()));
    ascent_ = fm.ascent();
    // Five characters of mixed widths that take exactly five cells mark the font as monospaced, so
    // a whole run can be drawn in one call; otherwise drawRun places each character on its own
    // cell.
    exactGrid_ = fm.horizontalAdvance(QStringLiteral("Mi.W|")) == 5 * cellW_;
    setCodePage(page_);
}

void TerminalPainter::setCodePage(term::CodePage page) {
    page_ = page;
    for (int b = 0; b < 256; ++b)
        glyphs_[static_cast<std::size_t>(b)] =
            b < 32 ? QChar(' ') : QChar(term::toUnicode(static_cast<uint8_t>(b), page));
}

void TerminalPainter::drawRun(QPainter& p, int x, int y, const QString& text,
                              const CellColors& colors) const {
    // The background always covers the run's full grid width, whatever the glyphs' real widths
    // are.
    p.fillRect(QRect(x, y, static_cast<int>(text.size()) * cellW_, cellH_), colors.background);
    p.setPen(colors.text);
    if (exactGrid_) {
        p.drawText(QPoint(x, y + ascent_), text);
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i)
        p.drawText(QPoint(x + static_cast<int>(i) * cellW_, y + ascent_), QString(text[i]));
}

void TerminalPainter::drawCell(QPainter& p, int x, int y, int cells, const QString& text,
                               const CellColors& colors) const {
    const QRect rect(x, y, cells * cellW_, cellH_);
    p.fillRect(rect, colors.background);
    if (text.size() == 1 && drawBoxCharacter(p, rect, text[0].unicode(), colors.text)) return;
    p.setPen(colors.text);
    p.drawText(QPoint(x, y + ascent_), text);
}

void TerminalPainter::paintRow(QPainter& p, const term::ScreenModel& model, int viewRow,
                               int visibleColumns) const {
    const int slot = model.slotOfViewRow(viewRow);
    const term::ScreenLine& line = model.line(slot);
    const uint8_t* attrs = model.attrs(slot);
    const uint8_t* marks = model.marks(slot);
    const int offset = model.hOffset();
    const int endColumn = std::min(model.columns(), offset + visibleColumns);
    const int y = viewRow * cellH_;
    const bool plain = scheme_.kind() == ColorScheme::Kind::Plain;

    // Clamping the line length to kLineCells keeps the text, attrs and marks indexes within a
    // line's cells.
    int length = std::clamp<int>(line.length, 0, term::kLineCells);
    if (!plain)  // attributed drawing stops at the first control character
        for (int c = offset; c < length; ++c)
            if (line.text[static_cast<std::size_t>(c)] < 32) {
                length = c;
                break;
            }
    // Cells past textEnd get no glyph; only the marked-blank loop below paints there.
    const int textEnd = std::min(length, endColumn);

    QString run;
    run.reserve(term::kLineCells);
    int runStart = offset;
    CellColors runColors;
    auto flush = [&](int column) {
        // Draws the pending run at its column relative to the offset, then starts the next run at
        // column. For example, offset 10, a run starting at 14 and cellW 8 give x = 32.
        if (!run.isEmpty()) drawRun(p, (runStart - offset) * cellW_, y, run, runColors);
        run.clear();
        runStart = column;
    };
    const bool unicode = model.unicode();
    for (int c = offset; c < textEnd; ++c) {
        CellColors colors = scheme_.cell(plain ? 0 : attrs[c]);
        if (marks[c]) colors = {inverted(colors.text), inverted(colors.background)};
        const uint8_t b = line.text[static_cast<std::size_t>(c)];
        if (unicode && b == term::kCodeCell) {
            // A character of the code store: drawn in its own cells (two for a wide one), so
            // that glyphs from fallback fonts never shift the grid.
            flush(c + 1);
            const std::u32string chars = model.cellText(slot, c);
            if (chars.empty()) continue;  // the right half of a wide character
            // A wide character at the right edge is cut to the columns left: with endColumn - c
            // equal to 1, it gets a single cell.
            const int cells = std::min(model.cellWidth(slot, c), endColumn - c);
            drawCell(p, (c - offset) * cellW_, y, cells,
                     QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size())), colors);
            runStart = c + cells;
            continue;
        }
        if (isBoxGlyph(glyphs_[b])) {  // a code page's line-drawing glyph: drawn as lines
            flush(c + 1);
            drawCell(p, (c - offset) * cellW_, y, 1, QString(glyphs_[b]), colors);
            runStart = c + 1;
            continue;
        }
        // A change of colours, or an empty run, starts a new run at this column.
        if (run.isEmpty() || !(colors == runColors)) {
            flush(c);
            runColors = colors;
        }
        run.append(glyphs_[b]);
    }
    flush(textEnd);

    // Marked cells past the text are inverted background.
    const QColor markedBlank = inverted(scheme_.pair().background);
    // Starts at the larger of the offset and textEnd, so only blank cells are filled here.
    for (int c = std::max(offset, textEnd); c < endColumn; ++c)
        if (marks[c]) p.fillRect(QRect((c - offset) * cellW_, y, cellW_, cellH_), markedBlank);
}

void TerminalPainter::paint(QPainter& p, const QRect& clip, const term::ScreenModel& model,
                            int visibleColumns, std::optional<CaretCell> caret,
                            bool caretSolid) const {
    p.fillRect(clip, scheme_.pair().background);
    p.setFont(font_);
    const int first = std::max(0, clip.top() / cellH_);
    // The last row index is capped at rows - 1, so a clip below the screen paints no extra rows.
    const int last = std::min(model.rows() - 1, clip.bottom() / cellH_);
    for (int row = first; row <= last; ++row) paintRow(p, model, row, visibleColumns);

    if (!caret || caret->viewRow < 0 || caret->viewRow >= model.rows()) return;
    // The caret column is clamped to the last column, then made relative to the horizontal offset.
    const int column = std::min(caret->column, model.columns() - 1) - model.hOffset();
    if (column < 0 || column >= visibleColumns)
        return;  // scrolled off to the left (or right): no caret
    const QRect r = cellRect(caret->viewRow, column);
    p.save();
    // Difference against white inverts the pixels under the caret, so it shows over any colours. A
    // solid caret fills the cell; otherwise an outline is drawn one pixel in, to stay inside the
    // cell.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    if (caretSolid)
        p.fillRect(r, Qt::white);
    else {
        p.setPen(Qt::white);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.restore();
}

}  // namespace orv::gui
