#pragma once
// The terminal area: draws the session's screen model (cells, attributes through the palette or
// the monochrome mapping, line drawing, selection, caret), scrolls through the history and across
// 132 columns, and hands keys and mouse selection to the session. Host output is drawn in
// coalesced repaints (the model's damage record, at most one repaint per frame).

#include <QAbstractScrollArea>
#include <QSize>

namespace orv::session {
class Session;
}

namespace orv::gui {

class KeyboardHandler;

class TerminalView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TerminalView(session::Session& session, QWidget* parent = nullptr);
    ~TerminalView() override;

    session::Session& session() { return session_; }
    void setKeyboardHandler(KeyboardHandler* keys) { keys_ = keys; }

    // Cell size of the current font, in pixels.
    QSize cellSize() const;
    // Font and colours from the working entry (after connect, preferences, font or colour dialogs).
    void applyEntryLook();
    // The size this widget needs to show the terminal's rows and columns (plus the margins the
    // fit rules give), for fitting the main window; and, with resize_mode 2 ("Font"), picking the
    // font size that fits the current area.
    QSize sizeForTerminal() const;
    void fitFontToArea();

    // Edit menu.
    bool hasSelection() const;
    void copySelection();      // to the clipboard
    void selectAll();
    void transmitClipboard();  // typed, paced, never blocking the window
    void clearBuffer();
    void openFind();           // the "FIND" dialog

signals:
    void selectionChanged(bool hasSelection);

protected:
    session::Session& session_;
    KeyboardHandler* keys_ = nullptr;
};

}  // namespace orv::gui
