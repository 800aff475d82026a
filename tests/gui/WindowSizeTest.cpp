// The main window's size: it shows the whole terminal at a first start and follows the font and
// the terminal's size in resize mode None, within the screen's available area.

#include <QComboBox>
#include <QFontDatabase>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>

#include "GuiFixture.h"
#include "NextDialog.h"
#include "book/EntryFile.h"
#include "book/SessionEntry.h"
#include "gui/prefs/FontDialog.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/CommandIds.h"
#include "prefs/FontChoice.h"
#include "session/Session.h"

using namespace orv;
using namespace orv::gui;
using namespace orv::gui::test;

namespace {

// The screen area a window may take (the offscreen platform draws no frame).
QSize availableArea(const MainWindow& w) { return w.screen()->availableGeometry().size(); }

// Every row and column of the terminal is in view, unless the window already takes the whole
// available width (or height), where the bars take over.
void expectWholeTerminal(MainWindow& w, const char* when) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            return w.view()->horizontalScrollBar()->maximum() == 0 ||
                   w.width() == availableArea(w).width();
        },
        2000))
        << when << ": window " << w.width() << " wide, " << w.view()->visibleColumns()
        << " columns shown";
    const term::ScreenModel& m = w.session().terminal().screen();
    const QSize cell = w.view()->cellSize();
    if (w.width() < availableArea(w).width()) {
        EXPECT_GE(w.view()->visibleColumns(), m.columns()) << when;
        EXPECT_EQ(w.view()->horizontalScrollBar()->maximum(), 0) << when;
    }
    if (w.height() < availableArea(w).height()) {
        EXPECT_GE(w.view()->viewport()->height(), m.rows() * cell.height()) << when;
    }
}

void writeDefaultEntry(const QTemporaryDir& dir, int points) {
    book::SessionEntry e;
    book::setText(e.entry_name, "Default");
    e.font.height = prefs::heightForPoints(points, 96);
    book::setText(e.font.face,
                  QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toStdString());
    ASSERT_EQ(book::writeEntryFile(dir.filePath("Default.tel").toStdString(), e), 0);
}

}  // namespace

TEST_F(GuiTest, FirstStartShowsTheWholeTerminalAndTheWindowFollowsTheFont) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    ASSERT_EQ(w.workingEntry().resize_mode, 0);
    expectWholeTerminal(w, "first start");

    // A larger font from the Fonts dialog: the window grows in both directions.
    const QSize before = w.size();
    const int cellW = w.view()->cellSize().width();
    onNextDialog<FontDialog>([](FontDialog& d) {
        const int i = d.sizes()->findData(11);
        ASSERT_GE(i, 0);
        d.sizes()->setCurrentIndex(i);
        emit d.sizes()->activated(i);
        d.accept();
    });
    w.command(cmd::Fonts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.view()->cellSize().width() != cellW; }, 2000));
    expectWholeTerminal(w, "after the font change");
    if (w.view()->cellSize().width() > cellW) {
        EXPECT_GT(w.width(), before.width());
    }

    // More rows (the preferences or the host): the window grows with them, capped at the screen.
    w.session().terminal().setTerminalHeight(40);
    w.view()->flushRepaint();
    expectWholeTerminal(w, "at 40 rows");
    EXPECT_LE(w.height(), availableArea(w).height());
}

TEST_F(GuiTest, ConnectingWithALargerFontWidensTheWindowToo) {
    LoopbackHost host;
    setSetting("Bookbox", "0");
    ASSERT_NO_FATAL_FAILURE(writeDefaultEntry(dir_, 8));
    MainWindow& w = start({"127.0.0.1", QString::number(host.port())});
    expectWholeTerminal(w, "first start");
    const int narrow = w.width();

    // The entry being connected carries an 11-point font.
    auto& entry = w.session().terminal().entry();
    entry.font.height = prefs::heightForPoints(11, 96);
    w.command(cmd::Telnetbook);  // the command-line host connects at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().online(); }, 10000));
    expectWholeTerminal(w, "after connecting");
    EXPECT_GT(w.width(), narrow);
    w.session().disconnect();
}

TEST_F(GuiTest, SavedSizeIsRestoredAtStart) {
    setSetting("Bookbox", "0");
    setSetting("telnetx", "10");
    setSetting("telnety", "20");
    setSetting("telnetw", "420");
    setSetting("telneth", "300");
    MainWindow& w = start();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.width(), 420) << "the user's narrower window stays";
    EXPECT_EQ(w.pos(), QPoint(10, 20));
}
