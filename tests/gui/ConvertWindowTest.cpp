// The conversion commands as a user runs them: files picked in the batch list, messages shown,
// and a large file converting behind its progress window while the main window stays alive.

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "GuiFixture.h"
#include "NextDialog.h"
#include "gui/print/ConvertCommands.h"
#include "gui/print/ConvertProgressDialog.h"
#include "gui/transfer/BatchListDialog.h"
#include "gui/widgets/ShowFileDialog.h"
#include "gui/window/CommandIds.h"

using namespace orv::gui;
using namespace orv::gui::test;

namespace {

// ASSERT_TRUE in this void helper returns only from the helper, so a failed open leaves the file
// unwritten and the test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file reads as "<missing>", so an equality check against expected content fails with a
// readable value.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Unlike an exact-row match, this scans every held line and accepts any line that contains text.
bool screenHas(MainWindow& w, const QByteArray& text) {
    const auto& m = w.session().terminal().screen();
    for (int i = 0; i < m.heldLines(); ++i) {
        const auto& line = m.line(m.heldSlot(i));
        if (QByteArray(reinterpret_cast<const char*>(line.text.data()), line.length).contains(text))
            return true;
    }
    return false;
}

}  // namespace

// Three files are listed; "b.dos" is refused with a silent message, then a beeping "Translation
// error" ends the batch. "a.txt" becomes "a.dos", "b.dos" is unchanged, and "c.txt" is never
// converted.
TEST_F(GuiTest, UnixDosConvertThroughTheBatchListStopsAtTheRefusedFile) {
    MainWindow& w = start();
    writeFile(dir_.filePath("a.txt"), "x\ny\n");
    writeFile(dir_.filePath("b.dos"), "already\r\n");
    writeFile(dir_.filePath("c.txt"), "c\n");
    FileChooser::setLastFolder(dir_.path());

    int listed = 0;
    // Each chooser handler is registered before the Add click that opens that chooser, so every
    // click gets the next name.
    whenShown<BatchListDialog>([&](BatchListDialog& list) {
        for (const char* name : {"a.txt", "b.dos", "c.txt"}) {
            whenShown<FileChooser>([name](FileChooser& chooser) {
                EXPECT_EQ(chooser.windowTitle(), "Open File");
                chooser.nameField()->setText(name);
                chooser.accept();
            });
            list.addButton()->click();
        }
        listed = list.list()->count();
        list.doneButton()->click();
    });
    w.command(cmd::UnixToDos);
    EXPECT_EQ(listed, 3);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "File is of wrong type");
    EXPECT_FALSE(messages[0].beep);
    EXPECT_EQ(messages[1].text, "Translation error");
    EXPECT_EQ(messages[1].caption, "Message");
    EXPECT_TRUE(messages[1].beep);
    EXPECT_EQ(readFile(dir_.filePath("a.dos")), "x\r\ny\r\n");
    EXPECT_EQ(readFile(dir_.filePath("b.dos")), "already\r\n");
    EXPECT_FALSE(QFile::exists(dir_.filePath("c.dos")));

    // The refused file goes the other way; Cancel in the list converts nothing.
    messages.clear();
    whenShown<BatchListDialog>([&](BatchListDialog& list) {
        whenShown<FileChooser>([](FileChooser& chooser) {
            chooser.nameField()->setText("b.dos");
            chooser.accept();
        });
        list.addButton()->click();
        list.doneButton()->click();
    });
    // The same file converts the other way into "b.unx", with its CRLF reduced to LF.
    w.command(cmd::DosToUnix);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Coversion complete");
    EXPECT_EQ(readFile(dir_.filePath("b.unx")), "already\n");

    messages.clear();
    // Cancelling the list itself converts nothing and gives one message.
    whenShown<BatchListDialog>([](BatchListDialog& list) { list.cancelButton()->click(); });
    w.command(cmd::DosToUnix);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Conversion cancelled");
}

TEST_F(GuiTest, LargeConversionShowsProgressAndCancelLeavesNothing) {
    LoopbackHost host;
    MainWindow& w = startConnected(host.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.connected(); }, 5000));
    const QString big = dir_.filePath("big.txt"), small = dir_.filePath("small.txt");
    const QByteArray line = QByteArray(63, 'u') + '\n';
    // Each line is 63 bytes plus LF, 64 bytes in all; 262144 lines make 16 MiB.
    writeFile(big, line.repeated(256 * 1024));  // 16 MB: many slices
    writeFile(small, "s\n");

    // A timer of the window's event loop: it runs between the slices, watches the progress window
    // and presses its Cancel once a quarter is done.
    struct Seen {
        int ticks = 0, firstPercent = -1, lastPercent = -1;
        QString text, title;
        bool windowModal = false, sent = false, hostDataShown = false;
    } seen;
    QByteArray hostLine = "sent in the first run";
    bool cancelAtQuarter = true;
    QTimer watch;
    watch.setInterval(0);
    // An interval of 0 fires the slot on every pass of the event loop while convertBatch runs. The
    // slot ignores ticks while no progress dialog is visible, sends the host line only once, and
    // clicks Cancel once the dialog shows 25 percent or more.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++seen.ticks;
        auto* d = w.findChild<ConvertProgressDialog*>();
        if (!d || !d->isVisible()) return;
        if (seen.firstPercent < 0) seen.firstPercent = d->percent();
        seen.lastPercent = d->percent();
        seen.text = d->text();
        seen.title = d->windowTitle();
        seen.windowModal = d->windowModality() == Qt::WindowModal &&
                           QApplication::activeModalWidget() == d && w.isEnabled();
        if (!seen.sent) host.send(hostLine + "\r\n");
        seen.sent = true;
        if (screenHas(w, hostLine)) seen.hostDataShown = true;
        if (cancelAtQuarter && d->percent() >= 25)
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    watch.start();

    // After the cancel, convertBatch returns false; no partial "big.dos" remains, "small.txt" is
    // never converted, and the progress dialog is gone.
    EXPECT_FALSE(convertBatch(&w, {big, small}, orv::output::LineEnds::UnixToDos));
    EXPECT_EQ(seen.title, "Convert");
    EXPECT_EQ(seen.text, "Converting big.txt");
    EXPECT_TRUE(seen.windowModal);
    EXPECT_GE(seen.lastPercent, 25);
    EXPECT_LT(seen.lastPercent, 100);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Conversion cancelled");
    EXPECT_TRUE(messages[0].beep);
    EXPECT_EQ(QDir(dir_.path()).entryList({"big*", "small*"}, QDir::Files),
              (QStringList{"big.txt", "small.txt"}))
        << "nothing left of the cancelled output, and the batch stopped";
    EXPECT_EQ(w.findChild<ConvertProgressDialog*>(), nullptr);

    // Run to its end: the percentage climbs while the window's timers keep running, and what the
    // host sends meanwhile is shown.
    messages.clear();
    hostLine = "sent while converting";
    // Resetting seen and turning off the cancel lets the second run measure a full pass: the first
    // percent below 10, the last above 90, more than 10 ticks, and the host's line shown on
    // screen.
    seen = {};
    cancelAtQuarter = false;
    EXPECT_TRUE(convertBatch(&w, {big}, orv::output::LineEnds::UnixToDos));
    EXPECT_LT(seen.firstPercent, 10);
    EXPECT_GT(seen.lastPercent, 90);
    EXPECT_GT(seen.ticks, 10);
    EXPECT_TRUE(seen.hostDataShown);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Coversion complete");
    // Every LF becomes CRLF, so each 64-byte line grows to 65 bytes.
    EXPECT_TRUE(readFile(dir_.filePath("big.dos")) ==
                (QByteArray(63, 'u') + "\r\n").repeated(256 * 1024));
    w.session().disconnect();
}
