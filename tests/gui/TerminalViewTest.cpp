/*
 * Exercises the terminal view and its helpers without any connection: colour mapping from
 * attribute bytes, drawing through the palette, mouse selection and copy, the scroll bars against
 * the scrollback ring and the horizontal offset, Find, repaint pacing, size fitting, paced
 * clipboard sending, the caret painter, focus and character sets. Most tests build a ViewFixture,
 * feed it raw bytes, and then check the screen model, the scroll bars, the clipboard or pixels
 * grabbed from the viewport. The fixture's feed ends in flushRepaint, so drawing and scroll-bar
 * updates are finished before anything is checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <string>

#include "book/SessionEntry.h"
#include "gui/terminal/ClipboardTransmitter.h"
#include "gui/terminal/ColorScheme.h"
#include "gui/terminal/FindDialog.h"
#include "gui/terminal/KeyboardHandler.h"
#include "gui/terminal/TerminalView.h"
#include "session/Session.h"

using namespace orv;

namespace {

// An unconnected session whose terminal is fed directly, shown in a view.
struct ViewFixture {
    // Defaults to terminal type 4 with 200 lines of scrollback. The view is sized exactly for the
    // terminal, so cell (0, 0) starts at the viewport's top-left pixel.
    explicit ViewFixture(int terminalType = 4, int scrollback = 200) {
        entry.terminal_type = static_cast<int16_t>(terminalType);
        session::SessionConfig config;
        config.dataFolder = dir.path().toStdString();
        config.scrollback = scrollback;
        session = std::make_unique<session::Session>(entry, config);
        view = std::make_unique<gui::TerminalView>(*session);
        view->resize(view->sizeForTerminal());
        view->show();
        // Waiting until the window is exposed makes later grabs return real painted pixels.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // Feeds the bytes as if the host had sent them. flushRepaint then paints at once instead of
    // waiting for the view's frame timer.
    void feed(const std::string& bytes) {
        session->terminal().feed(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        view->flushRepaint();
    }
    term::ScreenModel& model() { return session->terminal().screen(); }
    // Processes pending events first so queued paints land, then grabs only the viewport, leaving
    // the frame and scroll bars out of the pixel coordinates.
    QImage grab() {
        QApplication::processEvents();
        return view->viewport()->grab().toImage();
    }
    // With 8x16-pixel cells, row 2 and column 3 give the point (28, 40).
    QPoint cellCenter(int row, int col) const {
        const QSize c = view->cellSize();
        return {col * c.width() + c.width() / 2, row * c.height() + c.height() / 2};
    }
    // Builds the event with local and global positions and delivers it synchronously to the
    // viewport, so its effect is visible as soon as the call returns.
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
        QMouseEvent e(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &e);
    }
    // One move between press and release is enough to extend a selection from `from` to `to`.
    void drag(QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
        mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    }

    // Members are destroyed in reverse order, so the view goes before the session it draws, and
    // the folder is removed last.
    QTemporaryDir dir;
    book::SessionEntry entry;
    std::unique_ptr<session::Session> session;
    std::unique_ptr<gui::TerminalView> view;
};

// Converts a colour value whose low byte is red and high byte is blue. For example, 0x00007F is
// dark red and 0x7F0000 is dark blue, as the drawing tests expect.
QColor rgb(uint32_t colorRef) { return gui::ColorScheme::fromColorRef(colorRef); }

}  // namespace

TEST(ColorScheme, MonochromeMappingWithReverseVideoAndBrightening) {
    book::SessionEntry e;
    e.terminal_type = 4;
    e.default_colors = 0;
    e.background_color = 0xFFFFFF;  // white background, black text
    e.text_color = 0x000000;
    const gui::ColorScheme s = gui::ColorScheme::forEntry(e);
    const QColor white(255, 255, 255), black(0, 0, 0), grey(127, 127, 127);
    struct Case {
        uint8_t attr;
        QColor text, background;
    };
    // Each case gives an attribute byte and the colours it must produce on a white background with
    // black text. 0x00 is drawn like 0x70. Bold turns black into grey 127, and bold with reverse
    // brightens the background instead.
    const Case cases[] = {
        {0x70, black, white},  // normal
        {0x00, black, white},  // never written
        {0xF0, grey, white},   // bold: black brightens to grey 127
        {0x07, white, black},  // reverse
        {0x0F, white, grey},   // bold reverse: the background (pair text) brightens
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.cell(c.attr).text, c.text) << int(c.attr);
        EXPECT_EQ(s.cell(c.attr).background, c.background) << int(c.attr);
    }
    // Brightening raises each non-zero channel to 255 and keeps zero channels at 0, so 0x7F
    // becomes 255 and 0xC0 becomes 255.
    EXPECT_EQ(gui::ColorScheme::brightened(QColor(0, 0, 0x7F)), QColor(0, 0, 255));
    EXPECT_EQ(gui::ColorScheme::brightened(QColor(0xC0, 0xC0, 0xC0)), QColor(255, 255, 255));

    // With the built-in pair selected, the entry's own colours are ignored and normal text is
    // light grey 0xC0.
    e.default_colors = 1;  // the built-in pair replaces the entry's colours
    EXPECT_EQ(gui::ColorScheme::forEntry(e).cell(0x70).text, QColor(0xC0, 0xC0, 0xC0));
    // With terminal type 1, the attribute byte is ignored, so reverse 0x07 still gets the built-in
    // pair's black background.
    e.terminal_type = 1;  // no attributes at all
    EXPECT_EQ(gui::ColorScheme::forEntry(e).cell(0x07).background, black);
}

TEST(TerminalView, DrawsColourCellsThroughThePalette) {
    ViewFixture f(2);
    // applyEntryLook resets the entry to the palette's black and light grey for colour terminal
    // types, as the next two checks confirm.
    f.view->applyEntryLook();  // as after connecting
    EXPECT_EQ(f.entry.default_colors, 0) << "colour types use palette black and light grey";
    EXPECT_EQ(f.entry.text_color, 0xBFBFBFu);
    // Red text on blue, then a plain cell, then a green-background cell. Colours are reset after
    // each, so the third cell alone is green.
    f.feed("\x1b[31;44mX\x1b[0m \x1b[42m \x1b[0m");
    const QImage img = f.grab();
    const QSize c = f.view->cellSize();
    EXPECT_EQ(QColor(img.pixel(0, 0)), rgb(0x7F0000)) << "blue background of the first cell";
    EXPECT_EQ(QColor(img.pixel(2 * c.width() + 1, 1)), rgb(0x007F00))
        << "green background of the third cell";
    // The glyph's shape depends on the font, so every pixel of the first cell is scanned for
    // palette red.
    bool red = false;  // some pixel of the X is drawn in palette red
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) red = red || QColor(img.pixel(x, y)) == rgb(0x00007F);
    EXPECT_TRUE(red);
    // Column 10 of row 3 was never written and shows the black background.
    EXPECT_EQ(QColor(img.pixel(10 * c.width(), c.height() * 3)), QColor(0, 0, 0)) << "empty area";
}

TEST(TerminalView, MonochromeReverseBoldBackgroundIsBrightened) {
    ViewFixture f(4);
    f.entry.default_colors = 0;
    f.entry.background_color = 0x000000;
    f.entry.text_color = 0x00007F;  // dark red text
    f.view->applyEntryLook();
    // SGR 7 then SGR 1 adds bold on top of reverse, so A is reverse only and B is reverse and
    // bold.
    f.feed("\x1b[7mA\x1b[1mB");
    const QImage img = f.grab();
    const QSize c = f.view->cellSize();
    // Reverse puts the dark red text colour (0x7F, 0, 0) behind A; bold brightens that background
    // to full red.
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(0x7F, 0, 0)) << "reverse: text colour behind";
    EXPECT_EQ(QColor(img.pixel(c.width(), 0)), QColor(255, 0, 0)) << "bold reverse: brightened";
}

TEST(TerminalView, DragSelectsAcrossRowsAndCopiesTheText) {
    ViewFixture f;
    f.feed("first\r\n  abcXYZ\r\ndefgh\r\n");
    QSignalSpy changed(f.view.get(), &gui::TerminalView::selectionChanged);
    const QSize c = f.view->cellSize();
    // From the boundary before 'a' (row 1, column 2) to the boundary after 'e' (row 2, column 2).
    f.drag({2 * c.width() + 1, c.height() + 1}, {2 * c.width() + 1, 2 * c.height() + 1});
    ASSERT_TRUE(f.view->hasSelection());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    f.view->copySelection();
    // Rows are joined with CRLF and the selected part of row 1 ends at its last character, so
    // copying gives "abcXYZ", a line break and "de".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abcXYZ\r\nde");

    // The marked cells are drawn inverted: the 'd' cell's corner is the inverse of black.
    const QImage img = f.grab();
    // The 'd' cell is selected and drawn inverted, turning its black background white. Column 3 of
    // the same row lies past the selection and stays black.
    EXPECT_EQ(QColor(img.pixel(0, 2 * c.height())), QColor(255, 255, 255));
    EXPECT_EQ(QColor(img.pixel(3 * c.width(), 2 * c.height())), QColor(0, 0, 0));

    // A new press clears it; dragging forth and back over the same cells leaves nothing marked.
    const QPoint a{c.width() * 1 + 1, 1}, b{c.width() * 4 + 1, 1};
    f.mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, a);
    EXPECT_FALSE(f.view->hasSelection());
    f.mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, b);
    f.mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, a);
    f.mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, a);
    QGuiApplication::clipboard()->setText("untouched");
    f.view->copySelection();
    // Copying with an empty selection still writes the clipboard, replacing "untouched" with an
    // empty string.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");

    f.view->selectAll();
    f.view->copySelection();
    // startsWith is used because selectAll also covers the blank rows below the fed text.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("first\r\n  abcXYZ\r\ndefgh\r\n"));
}

TEST(TerminalView, RightClickWithoutSelectionLeavesTheClipboard) {
    ViewFixture f;
    f.feed("hello");
    QGuiApplication::clipboard()->setText("kept");
    // A right press with nothing selected must leave the clipboard as it was.
    f.mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, f.cellCenter(0, 1));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST(TerminalView, DraggingBelowTheLastRowScrollsAndKeepsSelecting) {
    ViewFixture f;
    // Forty lines push 17 of them into the scrollback, so the view can scroll up to show line0 at
    // the top.
    for (int i = 0; i < 40; ++i) f.feed("line" + std::to_string(i) + "\r\n");
    f.view->verticalScrollBar()->setValue(0);  // oldest lines at the top
    ASSERT_EQ(f.model().shownPosition(), 0);
    const QSize c = f.view->cellSize();
    f.mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {1, 1});
    // Row 30 lies below the 24 shown rows, which starts the auto-scroll. The wait lets its timer
    // move the view down at least two lines.
    f.mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {c.width() * 2 + 1, c.height() * 30});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.model().shownPosition() >= 2; }));  // the auto-scroll timer steps
    f.mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
            {c.width() * 2 + 1, c.height() * 30});
    const int shown = f.model().shownPosition();
    f.view->copySelection();
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    EXPECT_EQ(lines.front(), "line0");
    // The selection runs down to the pointer's column on a row near the bottom of the view.
    EXPECT_GE(lines.size(), shown + f.model().rows() - 1);
    EXPECT_LE(lines.size(), shown + f.model().rows());
    EXPECT_EQ(lines.back(), "li");
}

TEST(TerminalView, VerticalScrollBarFollowsTheHistoryAndSnapsBackOnData) {
    ViewFixture f(4, 100);
    QScrollBar* bar = f.view->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 0);
    for (int i = 0; i < 30; ++i) f.feed("l" + std::to_string(i) + "\r\n");
    EXPECT_EQ(bar->maximum(), f.model().livePosition());
    // 30 fed lines plus the empty cursor line make 31 held lines. Minus 24 shown rows, the maximum
    // is 7, and the bar sits at the live end.
    EXPECT_EQ(bar->maximum(), 7);  // 31 lines held, 24 shown
    EXPECT_EQ(bar->value(), 7);

    // One page up from 7 reaches 0, the oldest line; one single step down then gives 1.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(f.model().shownPosition(), 0);
    EXPECT_EQ(f.model().viewTop(), f.model().oldest());
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(f.model().shownPosition(), 1);

    f.session->terminal().feed(std::span(reinterpret_cast<const uint8_t*>("x"), 1));
    f.view->flushRepaint();
    EXPECT_EQ(bar->value(), bar->maximum()) << "host data returns the view to the live screen";

    for (int i = 0; i < 200; ++i) f.feed("m\r\n");
    // Scrollback 100 caps the held lines, so the maximum settles at 100 - 24 = 76 however many
    // lines arrive.
    EXPECT_EQ(bar->maximum(), 100 - 24) << "the ring holds at most its size";

    // Clearing the buffer drops the history and homes the cursor, so the bar has no range left.
    f.view->clearBuffer();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(f.model().cursorRow, 0);
}

TEST(TerminalView, HorizontalScrollBarCoversTheColumnsNotShown) {
    ViewFixture f;
    f.entry.wide_columns = 1;
    f.session->terminal().setColumns(132);
    f.view->flushRepaint();
    QScrollBar* bar = f.view->horizontalScrollBar();
    // The bar's range is the number of columns that do not fit: 132 minus the visible columns. Its
    // value is the model's horizontal offset.
    EXPECT_EQ(bar->maximum(), 132 - f.view->visibleColumns());
    bar->setValue(10);
    EXPECT_EQ(f.model().hOffset(), 10);
}

TEST(TerminalView, WideningTheViewBringsBackColumnsScrolledOffToTheLeft) {
    ViewFixture f;
    f.entry.wide_columns = 1;
    f.session->terminal().setColumns(132);
    f.feed("\x1b[1;1HA");
    const QSize cell = f.view->cellSize();
    // The width left over after the viewport and the vertical bar. Adding it back lets showColumns
    // size the widget for exactly `columns` visible columns.
    const int frame =
        f.view->width() - f.view->viewport()->width() - f.view->verticalScrollBar()->width();
    auto showColumns = [&](int columns) {
        f.view->resize(columns * cell.width() + f.view->verticalScrollBar()->width() + frame,
                       f.view->height());
        QApplication::processEvents();
        ASSERT_EQ(f.view->visibleColumns(), columns);
    };
    QScrollBar* bar = f.view->horizontalScrollBar();
    showColumns(80);
    bar->setValue(bar->maximum());
    // At 80 visible columns the right end is reached at offset 132 - 80 = 52.
    ASSERT_EQ(f.model().hOffset(), 52);

    // Wider, but not wide enough: the offset shrinks to the new range.
    showColumns(100);
    // At 100 columns the range shrinks to 32, so the offset of 52 is clamped to 32 and the bar
    // follows it.
    EXPECT_EQ(f.model().hOffset(), 32);
    EXPECT_EQ(bar->maximum(), 32);
    EXPECT_EQ(bar->value(), 32);
    // Wide enough for every column: nothing is left scrolled off, column 0 is drawn at the left.
    showColumns(134);
    EXPECT_EQ(f.model().hOffset(), 0);
    EXPECT_EQ(bar->maximum(), 0);
    const QImage image = f.grab();
    bool inked = false;
    // Compares every pixel of cell (0, 0) with an empty cell at (3, 3); any difference shows the A
    // was drawn.
    for (int x = 0; x < cell.width(); ++x)
        for (int y = 0; y < cell.height(); ++y)
            inked = inked ||
                    image.pixelColor(x, y) != image.pixelColor(cell.width() * 3, cell.height() * 3);
    EXPECT_TRUE(inked) << "the A of column 0 is drawn";
}

TEST(TerminalView, FindMovesTheViewToEachHitAndStartsAgainAfterAMiss) {
    ViewFixture f(4, 200);
    for (int i = 0; i < 80; ++i)
        f.feed((i == 5 || i == 60 ? "please LOGIN now " : "text ") + std::to_string(i) + "\r\n");
    f.view->openFind();
    gui::FindDialog* dialog = f.view->findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Find");
    dialog->textEdit()->setText("login");

    // The search ignores case: "login" finds "LOGIN".
    dialog->findButton()->click();
    EXPECT_EQ(f.model().shownPosition(), 0) << "line 5 shows in the first window";
    EXPECT_EQ(f.model().line(f.model().slotOfViewRow(5)).text[7], 'L');
    // The hit is selected (and the caret is on it).
    ASSERT_TRUE(f.view->hasSelection());
    f.view->copySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "LOGIN");

    dialog->findNextButton()->click();
    EXPECT_EQ(f.model().shownPosition(), 60 - 23);
    EXPECT_EQ(f.model().line(f.model().slotOfViewRow(23)).text[7], 'L');

    dialog->findNextButton()->click();  // no more: beeps, the view stays
    EXPECT_EQ(f.model().shownPosition(), 60 - 23);
    dialog->findNextButton()->click();  // starts at the oldest line again
    EXPECT_EQ(f.model().shownPosition(), 0);

    dialog->closeButton()->click();
    EXPECT_FALSE(f.model().scrolledBack()) << "closing returns to the live screen";
    // The dialog is removed by deferred deletion, so posted deletes are processed before its
    // absence is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.view->findDialog(), nullptr);
}

TEST(TerminalView, AFloodOfOutputIsDrawnInFewRepaints) {
    ViewFixture f;
    QApplication::processEvents();
    const int before = f.view->paintCount();
    QElapsedTimer clock;
    clock.start();
    // Each line emits received as the session would, with events processed only every 50 lines, so
    // the view has to merge many updates into one paint.
    for (int i = 0; i < 10000; ++i) {
        const std::string line = "flood line " + std::to_string(i) + "\r\n";
        f.session->terminal().feed(
            std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
        emit f.session->received();
        if (i % 50 == 0) QApplication::processEvents();
    }
    f.view->flushRepaint();
    QApplication::processEvents();
    const int paints = f.view->paintCount() - before;
    EXPECT_GE(paints, 1);
    // At most one paint per frame period of the elapsed time, plus 3 for the first and final
    // paints.
    EXPECT_LE(paints, clock.elapsed() / gui::TerminalView::kFrameMs + 3);
    EXPECT_EQ(f.model().line(f.model().slotOfViewRow(22)).text[11], '9');
}

TEST(TerminalView, FitRulesForTheWidgetSize) {
    ViewFixture f;
    const QSize want = f.view->sizeForTerminal();
    const QSize c = f.view->cellSize();
    struct Case {
        int resizeMode;
        QSize current, fitted;
    };
    // Resize mode 0 restores a height that is too short and trims whole spare rows, but keeps a
    // few spare pixels and any extra width. Mode 2 trims five spare columns but keeps less than
    // one column of slack.
    const Case cases[] = {
        {0, want, want},
        {0, {want.width(), want.height() - 1}, want},  // too low
        {0,
         {want.width(), want.height() + 24},
         {want.width(), want.height() + 24}},                       // spare pixels allowed
        {0, {want.width(), want.height() + 5 * c.height()}, want},  // rows of slack
        {0,
         {want.width() + 5 * c.width(), want.height()},
         {want.width() + 5 * c.width(), want.height()}},
        {2, {want.width() + 5 * c.width(), want.height()}, want},  // Font mode narrows
        {2,
         {want.width() + c.width() - 1, want.height()},
         {want.width() + c.width() - 1, want.height()}},
    };
    for (const Case& k : cases) {
        f.entry.resize_mode = static_cast<int16_t>(k.resizeMode);
        EXPECT_EQ(f.view->fittedSize(k.current), k.fitted)
            << k.resizeMode << " " << k.current.width() << "x" << k.current.height();
    }
}

TEST(TerminalView, FontModeFitsTheFontToTheArea) {
    ViewFixture f;
    const QSize small = f.view->cellSize();
    f.view->resize(f.view->size() * 2);
    // After doubling the widget, fitting makes the cells taller while 80 columns by 24 rows still
    // fit inside the viewport.
    f.view->fitFontToArea();
    EXPECT_GT(f.view->cellSize().height(), small.height());
    EXPECT_LE(f.view->cellSize().height() * 24, f.view->viewport()->height());
    EXPECT_LE(f.view->cellSize().width() * 80, f.view->viewport()->width());
}

TEST(ClipboardTransmitter, PacedTextGoesOutInStepsWithoutBlocking) {
    std::string sent;
    gui::ClipboardTransmitter t(
        [&](std::span<const uint8_t> b) { sent.append(b.begin(), b.end()); });
    QSignalSpy done(&t, &gui::ClipboardTransmitter::done);
    // The first line goes out at once with its line end; the rest waits for the 5-unit line delay
    // and arrives without blocking. CRLF is sent as CR alone.
    t.start("a\r\nb\r\nc", {0, 5, true});
    EXPECT_EQ(sent, "a\r") << "the rest waits for the line delay";
    EXPECT_TRUE(t.active());
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }));
    EXPECT_EQ(sent, "a\rb\rc");

    sent.clear();
    t.start("x\ny", {0, 5, false});
    // Cancelling mid-way drops everything not yet sent, so later event processing adds nothing
    // after "x\n".
    t.cancel();  // e.g. the session ended
    EXPECT_FALSE(t.active());
    QApplication::processEvents();
    EXPECT_EQ(sent, "x\n");
}

TEST(TerminalPainter, BlockCaretAtTheCursorCellUnlessScrolledOffToTheLeft) {
    term::ScreenModel model(24, 24, 132);
    book::SessionEntry e;  // built-in pair: light grey on black
    gui::TerminalPainter painter;
    painter.setScheme(gui::ColorScheme::forEntry(e));
    const int w = painter.cellWidth(), h = painter.cellHeight();
    QImage img(80 * w, 24 * h, QImage::Format_RGB32);
    auto render = [&](std::optional<gui::CaretCell> caret, bool solid) {
        // The image is filled red first, so any pixel the painter fails to draw would show up in
        // the checks. 80 columns are painted from a 132-column model.
        img.fill(Qt::red);
        QPainter p(&img);
        painter.paint(p, img.rect(), model, 80, caret, solid);
    };
    const QColor white(255, 255, 255), black(0, 0, 0);

    render(gui::CaretCell{3, 5}, true);
    // A solid caret inverts cell (3, 5) to white, while its neighbour keeps the black background.
    EXPECT_EQ(QColor(img.pixel(5 * w + w / 2, 3 * h + h / 2)), white)
        << "solid block inverts the cell";
    EXPECT_EQ(QColor(img.pixel(6 * w + w / 2, 3 * h + h / 2)), black);
    render(gui::CaretCell{3, 5}, false);
    // Without focus only the outline is drawn: the cell's corner is white and its centre stays
    // black.
    EXPECT_EQ(QColor(img.pixel(5 * w, 3 * h)), white) << "without focus: an outline";
    EXPECT_EQ(QColor(img.pixel(5 * w + w / 2, 3 * h + h / 2)), black);

    // Shifts the view so visible column 0 shows absolute column 10.
    model.scrollHorizontally(term::HorizontalScroll::Thumb, 80, 10);
    render(gui::CaretCell{3, 5}, true);  // column 5 is left of the offset: no caret anywhere
    // Every cell centre on row 3 must stay black, because the caret column lies left of the
    // offset.
    for (int x = 0; x < img.width(); x += w)
        ASSERT_EQ(QColor(img.pixel(x + w / 2, 3 * h + h / 2)), black) << x / w;
    render(gui::CaretCell{3, 12}, true);  // absolute column 12 shows in visible column 2
    EXPECT_EQ(QColor(img.pixel(2 * w + w / 2, 3 * h + h / 2)), white);
}

TEST(TerminalView, TabStaysWithTheTerminal) {
    ViewFixture f;
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    QWidget* top = new QWidget;
    top->setAttribute(Qt::WA_DeleteOnClose);
    // The view is placed beside another focusable widget, so a Tab handled as a focus move would
    // be visible.
    f.view->setParent(top);
    other.setParent(top);
    top->show();
    top->activateWindow();
    f.view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(f.view->hasFocus());
    QTest::keyClick(f.view.get(), Qt::Key_Tab);
    EXPECT_TRUE(f.view->hasFocus()) << "Tab is a key for the host, not a focus move";
    // Both children are detached before `top` is deleted, because deleting a parent deletes its
    // children and these two are owned by the fixture and the stack.
    f.view->setParent(nullptr);
    other.setParent(nullptr);
    delete top;
}

TEST(TerminalView, ScrollBarsFollowAModelChangeMadeOutsideAReceive) {
    ViewFixture f;
    QScrollBar* bar = f.view->horizontalScrollBar();
    ASSERT_EQ(bar->maximum(), 0);
    f.session->terminal().setColumns(132);  // e.g. the preferences switched to 132 columns
    f.view->viewport()->update();
    // The column change came from outside a receive, so the bar catches up only after the
    // requested repaint; hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() == 132 - f.view->visibleColumns(); }));
}

// Without a setting of its own an entry speaks UTF-8, or CP437 when its font's script is OEM/DOS.
TEST(TerminalView, CopiedTextFollowsTheCharacterSet) {
    struct Case {
        const char* face;
        uint8_t charset;
        std::optional<book::Charset> set;
        QString text;
    };
    // Expected texts per case. UTF-8 reads C4 80 as U+0100. CP437, whether chosen by the font's
    // script or set outright, reads the bytes as U+2500 and U+00C7. Windows-1252 reads them as
    // U+00C4 and U+20AC, and KOI8-R as U+0434 and U+2500.
    const Case cases[] = {
        {"Terminal", 1, std::nullopt, QString::fromUtf16(u"\u0100")},  // C4 80 is one character
        {"Courier", 255, std::nullopt, QString::fromUtf16(u"\u2500\u00C7")},
        {"Terminal", 1, book::Charset::Cp437, QString::fromUtf16(u"\u2500\u00C7")},
        {"Courier", 0, book::Charset::Windows1252, QString::fromUtf16(u"\u00C4\u20AC")},
        {"Courier", 0, book::Charset::Koi8R, QString::fromUtf16(u"\u0434\u2500")},
    };
    for (const Case& c : cases) {
        ViewFixture f;
        book::setText(f.entry.font.face, c.face);
        f.entry.font.charset = c.charset;
        f.entry.ext.charset = c.set;
        // The decoder follows the entry only after applyEntryLook, so the font and charset must be
        // set before this call.
        f.view->applyEntryLook();
        f.feed("\xC4\x80");
        f.view->selectAll();
        f.view->copySelection();
        EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(c.text + "\r\n"))
            << c.face << int(c.charset);
    }
}

// Box drawing is drawn as lines that reach the cell's edges, whether it arrives as UTF-8 or as a
// CP437 byte.
TEST(TerminalView, BoxDrawingMeetsTheCellEdgesInEveryCharacterSet) {
    // The same cross glyph as the UTF-8 bytes of U+253C and as the single CP437 byte.
    for (const auto& [set, cross] : {std::pair{book::Charset::Utf8, std::string("\xe2\x94\xbc")},
                                     std::pair{book::Charset::Cp437, std::string("\xc5")}}) {
        ViewFixture f;
        f.entry.ext.charset = set;
        f.view->applyEntryLook();
        f.feed(cross);
        const QImage img = f.grab();
        const QSize c = f.view->cellSize();
        const QColor ink = img.pixelColor(c.width() / 2, c.height() / 2);
        EXPECT_NE(ink, img.pixelColor(0, 0)) << "the centre is drawn";
        // The centre column must be inked from the top edge to the bottom edge, and the centre row
        // from the left edge to the right edge.
        for (int y = 0; y < c.height(); ++y)
            EXPECT_EQ(img.pixelColor(c.width() / 2, y), ink) << "row " << y;
        for (int x = 0; x < c.width(); ++x)
            EXPECT_EQ(img.pixelColor(x, c.height() / 2), ink) << "column " << x;
    }
}

TEST(TerminalView, TypingReturnsTheViewToTheLiveScreen) {
    ViewFixture f;
    // The handler is what turns a keypress into a return to the live screen; the view alone is not
    // checked for this.
    gui::KeyboardHandler keys(*f.session);
    f.view->setKeyboardHandler(&keys);
    for (int i = 0; i < 40; ++i) f.feed("x\r\n");
    f.view->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(f.model().scrolledBack());
    QTest::keyClick(f.view.get(), Qt::Key_Shift);
    // A lone modifier sends nothing to the host, so the view stays scrolled back.
    EXPECT_TRUE(f.model().scrolledBack()) << "Shift alone leaves the view";
    QTest::keyClick(f.view.get(), Qt::Key_A);
    EXPECT_FALSE(f.model().scrolledBack());
    f.view->flushRepaint();
    // After a repaint the vertical bar is back at its maximum, the live end.
    EXPECT_EQ(f.view->verticalScrollBar()->value(), f.view->verticalScrollBar()->maximum());
}
