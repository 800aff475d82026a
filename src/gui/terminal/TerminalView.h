#pragma once
// The terminal area: draws the session's screen model (cells, attributes through the palette or
// the monochrome mapping, line drawing, selection, caret), scrolls through the history and across
// 132 columns, and hands keys and mouse selection to the session. Host output is drawn in
// coalesced repaints (the model's damage record, at most one repaint per frame).

#include <QAbstractScrollArea>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <optional>

#include "gui/terminal/TerminalPainter.h"
#include "keyboard/DesktopKeys.h"
#include "term/Find.h"
#include "term/WordBounds.h"

namespace orv::session {
class Session;
}

namespace orv::gui {

class KeyboardHandler;
class SelectionController;
class ClipboardTransmitter;
class FindDialog;

class TerminalView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit TerminalView(session::Session& session, QWidget* parent = nullptr);
    ~TerminalView() override;

    session::Session& session() { return session_; }
    // Keys go to the handler; a typed character or a key the handler uses returns the view to the
    // live screen first.
    void setKeyboardHandler(KeyboardHandler* keys);

    // Cell size of the current font, in pixels.
    QSize cellSize() const;
    // Font and colours from the working entry (after connect, preferences, font or colour dialogs);
    // the colour emulations (types 2 and 9) first get palette black and light grey as their pair.
    void applyEntryLook();
    // The size this widget needs to show the terminal's rows and columns (plus the margins the
    // fit rules give), for fitting the main window; and, with resize_mode 2 ("Font"), picking the
    // font size that fits the current area.
    QSize sizeForTerminal() const;
    void fitFontToArea();
    // The fit rules applied to a current size of this widget: the height becomes exactly the one
    // sizeForTerminal() gives when it is too small or more than one row too large; with
    // resize_mode 2 a width of three spare columns or more is narrowed to two. Equal to current
    // when nothing needs fitting.
    QSize fittedSize(QSize current) const;
    // Columns the window shows (viewport width / cell width).
    int visibleColumns() const;

    // Edit menu.
    bool hasSelection() const;
    void copySelection();  // to the clipboard
    void selectAll();
    void transmitClipboard();  // typed, paced, never blocking the window
    void transmitText(const QString& text);
    void clearBuffer();
    void openFind();  // the "FIND" dialog
    FindDialog* findDialog() const;
    // Find Next from the keyboard: the open dialog's text, else the last text searched; with
    // neither, the dialog opens.
    void findAgain();

    // The X11 PRIMARY selection: a finished mouse selection is offered there (kept by the view
    // itself where the platform has no such selection), and a middle click transmits it.
    QString primaryText() const;
    // Characters besides letters and digits that a double click takes as part of a word.
    void setWordCharacters(const QString& characters);
    // History scrolling from the keyboard (Shift+Page Up and the like).
    void scrollHistory(term::ViewScroll step);

    // Applies the model's damage now instead of at the next frame (tests, benchmarks).
    void flushRepaint();
    int paintCount() const { return paintCount_; }
    static constexpr int kFrameMs = 16;

  signals:
    void selectionChanged(bool hasSelection);
    // The space the terminal needs has changed: the cell size (font) or the terminal's rows or
    // columns.
    void terminalSizeChanged();
    // A desktop key the window runs (Copy, Transmit, Find, Telnetbook …); the view runs the
    // history keys and Find Next itself.
    void desktopCommand(keyboard::DesktopAction action);
    // "Not found" after a search that found nothing, empty after one that found.
    void findStatus(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    session::Session& session_;
    KeyboardHandler* keys_ = nullptr;

  private:
    void snapToLive();
    void loadLook();  // font and colours as the entry has them, the entry untouched
    void scheduleRepaint();
    void updateScrollBars();
    void noticeTerminalSize();
    void onVerticalScroll(int value);
    void onHorizontalScroll(int value);
    void onFind(const QString& text, bool fromStart);
    void onFindClosed();
    std::optional<CaretCell> caretCell() const;
    QRect caretRect() const;
    QByteArray toHostBytes(const QString& text) const;
    QString selectionText() const;
    void offerPrimary();
    bool runDesktopKey(QKeyEvent* event);
    bool openMenuByMnemonic(QKeyEvent* event);

    TerminalPainter painter_;
    SelectionController* selection_ = nullptr;
    ClipboardTransmitter* transmitter_ = nullptr;
    QPointer<FindDialog> find_;
    term::Find finder_;
    struct FindCaret {
        int slot = 0;  // ring slot of the hit's line, so the caret stays on it if the view moves
        int column = 0;
    };
    std::optional<FindCaret> findCaret_;  // the caret shows the find hit while the dialog is open
    QTimer repaintTimer_;
    QRect lastCaret_;
    struct TerminalSize {
        QSize cell;
        int rows = 0;
        int columns = 0;
        bool operator==(const TerminalSize&) const = default;
    };
    TerminalSize terminalSize_;
    bool updatingBars_ = false;
    QString primary_;  // the PRIMARY selection where the platform has none
    std::string wordCharacters_{term::kDefaultWordCharacters};
    QString lastFind_;           // the last text searched, for Find Next from the keyboard
    QList<int> takenKeys_;       // desktop keys pressed: their releases are not the host's
    qint64 doubleClickAt_ = -1;  // time of the last double click, for the triple click
    QPoint doubleClickPoint_;
    int paintCount_ = 0;
};

}  // namespace orv::gui
