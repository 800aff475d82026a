// The small dialogs on their own: view options, proxy password, script window, placement.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "gui/connection/ProxyPasswordDialog.h"
#include "gui/connection/ScriptDialog.h"
#include "gui/prefs/ViewOptions.h"
#include "gui/prefs/ViewOptionsDialog.h"
#include "gui/window/AboutDialog.h"
#include "gui/window/WindowPlacement.h"
#include "session/Settings.h"

using namespace orv::gui;

namespace {
// Both the data folder and the settings file sit inside the temporary directory, so each test
// starts with no stored settings and leaves nothing behind when the directory is destroyed.
orv::session::DataLocation tempLocation(const QTemporaryDir& dir) {
    return {dir.path(), dir.filePath("Orvanta.conf")};
}
}  // namespace

TEST(ViewOptions, WritesOnlyChangedValuesInItsOrder) {
    QTemporaryDir dir;
    orv::session::Settings settings(tempLocation(dir));
    const ViewOptions inUse;  // all on

    // Passing the same options as old and new yields an empty list of written names, and the
    // readText fallback coming back shows that no key was created.
    EXPECT_TRUE(ViewOptions::writeChanged(settings, inUse, inUse).isEmpty());
    EXPECT_EQ(settings.readText("Statusbar", "<missing>"), "<missing>")
        << "nothing written without changes";

    // Going from all on to all off changes all five fields; the names come back in this fixed
    // order rather than sorted, and read then returns the same five values.
    ViewOptions off{false, false, false, false, false};
    EXPECT_EQ(ViewOptions::writeChanged(settings, inUse, off),
              QStringList({"WarnClose", "Statusbar", "Toolbar", "BookBox", "DiscBox"}));
    EXPECT_EQ(ViewOptions::read(settings), off);

    ViewOptions statusOnly = off;
    statusOnly.statusbar = true;
    // Only the one field that differs between old and new is written, and a true flag is stored as
    // the text "1".
    EXPECT_EQ(ViewOptions::writeChanged(settings, off, statusOnly), QStringList({"Statusbar"}));
    EXPECT_EQ(settings.readText("Statusbar", ""), "1");
}

TEST(ViewOptions, DialogShowsValuesInUseAndReturnsTheChecks) {
    ViewOptions v;
    v.toolbar = false;
    // The dialog is built from the options in use: box 102 carries the toolbar check, so it starts
    // unchecked while the other boxes stay on.
    ViewOptionsDialog dialog(v);
    EXPECT_EQ(dialog.windowTitle(), "View options");
    EXPECT_EQ(dialog.box(102)->text(), "Show toolbar");
    EXPECT_FALSE(dialog.box(102)->isChecked());
    EXPECT_TRUE(dialog.box(105)->isChecked());
    // Unchecking box 104 changes only statusbar in chosen(), which reads every box back into a
    // ViewOptions.
    dialog.box(104)->setChecked(false);
    ViewOptions expected = v;
    expected.statusbar = false;
    EXPECT_EQ(dialog.chosen(), expected);
}

TEST(ProxyPasswordDialog, EmptyFieldIsRefusedCancelAnswersTheSession) {
    ProxyPasswordDialog dialog;
    QSignalSpy answered(&dialog, &ProxyPasswordDialog::answered);
    QSignalSpy cancelled(&dialog, &ProxyPasswordDialog::cancelled);
    dialog.open();
    EXPECT_EQ(dialog.windowTitle(), "Enter password for proxy server");
    EXPECT_EQ(dialog.field()->echoMode(), QLineEdit::Password);

    // OK with an empty field neither hides the dialog nor emits answered; once the field has text,
    // the same accept emits that text once and hides the dialog.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "OK with an empty field keeps the dialog";
    EXPECT_EQ(answered.count(), 0);

    dialog.field()->setText("s3cret");
    dialog.accept();
    ASSERT_EQ(answered.count(), 1);
    EXPECT_EQ(answered.at(0).at(0).toString(), "s3cret");
    EXPECT_FALSE(dialog.isVisible());

    // A fresh dialog is opened for the cancel path so the first dialog's closed state plays no
    // part; reject emits cancelled exactly once.
    ProxyPasswordDialog second;
    QSignalSpy cancelled2(&second, &ProxyPasswordDialog::cancelled);
    second.open();
    second.reject();
    EXPECT_EQ(cancelled2.count(), 1);
}

TEST(ScriptDialog, CancelWhileRunningThenCompletion) {
    ScriptDialog cancelledRun;
    QSignalSpy cancelled(&cancelledRun, &ScriptDialog::cancelled);
    cancelledRun.show();
    EXPECT_EQ(cancelledRun.statusText(), "Executing script");
    // While the script runs the button cancels: the first click changes the status and emits
    // cancelled, the window stays open until the script ends, and further clicks emit nothing
    // more.
    QTest::mouseClick(cancelledRun.button(), Qt::LeftButton);
    EXPECT_EQ(cancelledRun.statusText(), "Script cancelled");
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(cancelledRun.isVisible()) << "the window waits for the script to end";
    QTest::mouseClick(cancelledRun.button(), Qt::LeftButton);
    EXPECT_EQ(cancelled.count(), 1) << "a second press cancels nothing more";

    ScriptDialog completed;
    QSignalSpy none(&completed, &ScriptDialog::cancelled);
    completed.show();
    // finish(true) turns the button into OK, so clicking it closes the window without emitting
    // cancelled.
    completed.finish(true);
    EXPECT_EQ(completed.statusText(), "Script complete");
    EXPECT_EQ(completed.button()->text(), "OK");
    QTest::mouseClick(completed.button(), Qt::LeftButton);
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(completed.isVisible());
}

TEST(WindowPlacement, RoundTripKeepsNegativePositionsAndZeroSizeMeansSystemPlacement) {
    QTemporaryDir dir;
    orv::session::Settings settings(tempLocation(dir));
    EXPECT_FALSE(readWindowPlacement(settings).has_value()) << "nothing stored yet";

    writeWindowPlacement(settings, QRect(-8, 20, 700, 500));
    // A negative coordinate is written in its 32-bit unsigned form: 2^32 − 8 = 4294967288, and
    // reading turns it back into -8.
    EXPECT_EQ(settings.readText("telnetx", ""), "4294967288") << "stored as unsigned text";
    EXPECT_EQ(readWindowPlacement(settings), QRect(-8, 20, 700, 500));

    // A stored height of 0 makes readWindowPlacement return no value, leaving the window's
    // placement to the system.
    settings.writeText("telneth", "0");
    EXPECT_FALSE(readWindowPlacement(settings).has_value());
}

TEST(AboutDialog, ShowsTotalMemoryWithoutOverflow) {
    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), " About Orvanta");
    // 8 << 30 is 8589934592 bytes, above the 32-bit maximum of 4294967295, so memoryText must take
    // a 64-bit count to print the whole number.
    EXPECT_EQ(AboutDialog::memoryText(8ull << 30), "8589934592 bytes total memory");
    EXPECT_GT(AboutDialog::totalMemory(), 0u);
}
