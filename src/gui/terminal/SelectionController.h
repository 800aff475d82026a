#pragma once
// Mouse selection on the terminal: a left press starts it, a drag toggles the cells of the text
// stream it passes over, and a drag beyond the text area scrolls the view (a timer repeats the
// step while the pointer stays outside) so the marks follow the text.

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "term/Selection.h"

namespace orv::gui {

class SelectionController : public QObject {
    Q_OBJECT
  public:
    struct Geometry {
        int cellWidth = 8;
        int cellHeight = 16;
        int visibleColumns = 80;  // columns the window shows
    };
    SelectionController(term::ScreenModel& model, std::function<Geometry()> geometry,
                        QObject* parent = nullptr);

    bool exists() const { return selection_.exists(); }
    // Left button pressed at a viewport point; presses outside the text area are ignored.
    // Returns whether the press was inside.
    bool press(QPoint p);
    void move(QPoint p);  // with the left button held
    void release();
    void selectAll();
    // Shift+click: the selection grows (or shrinks) from its anchor to the point, and a drag
    // continues from there. Returns false when there is no selection or the point is outside.
    bool extendTo(QPoint p);
    // The ring slot and column under a viewport point inside the text area.
    std::optional<term::CellPos> cellAt(QPoint p) const;
    // Double and triple click: exactly the cells from..to (exclusive) of one line are selected.
    void selectSpan(int slot, int from, int to);
    std::string copyText() const { return selection_.copyText(); }
    bool dragging() const { return dragging_; }

    // Interval of the auto-scroll steps while the pointer is outside (ms).
    static constexpr int kAutoScrollMs = 40;

  signals:
    // Marks changed (repaint from the model's damage); the view may have scrolled.
    void changed();
    void existsChanged(bool exists);

  private:
    int visibleWidth(const Geometry& g) const;  // text columns shown, from the offset
    bool inside(QPoint p, const Geometry& g) const;
    void autoScrollStep();

    term::ScreenModel& model_;
    term::Selection selection_;
    std::function<Geometry()> geometry_;
    QTimer autoScroll_;
    QPoint pointer_;
    bool dragging_ = false;
};

}  // namespace orv::gui
