#pragma once
// Draws the shown rows of a screen model: each line's cells up to its length in the colours of
// their attributes, the selection marks inverted, and the block caret. Knows nothing of widgets:
// it paints onto any QPainter (the view's viewport, or an image in tests).

#include <QFont>
#include <QRect>
#include <QString>
#include <optional>

#include "gui/terminal/ColorScheme.h"
#include "term/CodePages.h"

class QPainter;

namespace orv::term {
class ScreenModel;
}

namespace orv::gui {

struct CaretCell {
    int viewRow = 0;
    int column = 0;  // absolute column
};

class TerminalPainter {
  public:
    // Font metrics decide the cell: width of one character, height plus external leading.
    void setFont(const QFont& font);
    const QFont& font() const { return font_; }
    int cellWidth() const { return cellW_; }
    int cellHeight() const { return cellH_; }

    void setScheme(const ColorScheme& scheme) { scheme_ = scheme; }
    const ColorScheme& scheme() const { return scheme_; }
    void setCodePage(term::CodePage page);
    term::CodePage codePage() const { return page_; }

    // Paints the shown rows that meet clip (viewport pixels); visibleColumns limits the width.
    void paint(QPainter& p, const QRect& clip, const term::ScreenModel& model, int visibleColumns,
               std::optional<CaretCell> caret, bool caretSolid) const;

    // The rectangle of a shown cell (viewport pixels).
    QRect cellRect(int viewRow, int visibleColumn) const {
        return QRect(visibleColumn * cellW_, viewRow * cellH_, cellW_, cellH_);
    }

  private:
    void paintRow(QPainter& p, const term::ScreenModel& model, int viewRow,
                  int visibleColumns) const;
    void drawRun(QPainter& p, int x, int y, const QString& text, const CellColors& colors) const;
    void drawCell(QPainter& p, int x, int y, int cells, const QString& text,
                  const CellColors& colors) const;

    QFont font_;
    int cellW_ = 8;
    int cellH_ = 16;
    int ascent_ = 12;
    bool exactGrid_ = true;  // a run of n characters is exactly n cells wide
    ColorScheme scheme_;
    term::CodePage page_ = term::CodePage::Windows1252;
    std::array<QChar, 256> glyphs_{};
};

}  // namespace orv::gui
