// "Capture &Session" in the window on a real shell session: the check mark follows the capture,
// the question about an existing log is answered, and the entry keeps the state.

#include <QAction>
#include <QDir>
#include <QFile>

#include "GuiFixture.h"
#include "Peers.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainStatusBar.h"
#include "output/SessionCapture.h"
#include "session/Session.h"

using namespace orv::gui;
using namespace orv::gui::test;

namespace {

// The open result is not checked; on failure readAll yields an empty array, and the caller's
// content checks then fail.
QByteArray fileText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Compares each visible row, through its storage slot, with the whole of text up to the row's
// stored length. A row matches only when it equals text, not when it merely contains it.
bool hasRow(orv::session::Session& session, const char* text) {
    const auto& m = session.terminal().screen();
    for (int r = 0; r < m.rows(); ++r) {
        const auto& line = m.line(m.slotOfRow(r));
        if (std::string_view(reinterpret_cast<const char*>(line.text.data()), line.length) == text)
            return true;
    }
    return false;
}

}  // namespace

TEST_F(GuiTest, CaptureSessionChecksTheMenuAndAppendsWhenAnsweredNo) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    setSetting("Bookbox", "1");
    setSetting("DiscBox", "0");
    // The log is created beforehand with "old\r\n", so starting capture asks whether to replace
    // it.
    const QString log = dir_.filePath("127_0_0_.log");
    {
        QFile old(log);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    MainWindow& w = start({"127.0.0.1", QString::number(peer.port())});
    QAction* item = w.menu().action(cmd::CaptureSession);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().online(); }, 10000));
    EXPECT_FALSE(item->isChecked());

    std::vector<MessageRequest> asked;
    setMessageHandler([&](QWidget*, const MessageRequest& r) {
        asked.push_back(r);
        return QMessageBox::No;  // append
    });
    item->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }, 5000));
    EXPECT_EQ(asked[0].text, orv::output::kCaptureExistsText);
    EXPECT_EQ(asked[0].caption, "Message");
    EXPECT_EQ(asked[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(asked[0].beep);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(w.workingEntry().capture_enabled, 1);

    // Typed before the shell's first prompt, the answer would share its row with the prompt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRow(w.session(), "$ "); }, 10000));
    // The shell drops the empty quotes, so its output row is exactly "hello", while the echoed
    // command row stays "echo hel''lo" and cannot match.
    QTest::keyClicks(w.view(), "echo hel''lo");
    QTest::keyClick(w.view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRow(w.session(), "hello"); }, 10000));

    item->trigger();  // off: what was held is written
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(w.workingEntry().capture_enabled, 0);
    const QByteArray logged = fileText(log);
    EXPECT_TRUE(logged.startsWith("old\r\n")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("\r\nhello\r\n")) << logged.toStdString();

    // On again and disconnected: the entry keeps capture on for the next connect.
    asked.clear();
    item->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }, 5000));
    // Disconnecting clears the check mark but leaves capture_enabled at 1 in the working entry.
    w.command(cmd::Disconnect);
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(w.workingEntry().capture_enabled, 1);
}

// Capture starts into a fresh logs folder; the folder is then deleted and seq's 401 lines force
// writes. Capture must switch itself off, put a "cannot be written" notice in the status help and
// clear capture_enabled.
TEST_F(GuiTest, LogThatCannotBeWrittenAnyMoreStopsCaptureWithANotice) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    setSetting("Bookbox", "1");
    setSetting("DiscBox", "0");
    const QString logs = dir_.filePath("logs");
    ASSERT_TRUE(QDir().mkpath(logs));
    setSetting("SESSION", logs);
    MainWindow& w = start({"127.0.0.1", QString::number(peer.port())});
    QAction* item = w.menu().action(cmd::CaptureSession);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRow(w.session(), "$ "); }, 10000));
    item->trigger();  // no log yet: no question
    ASSERT_TRUE(item->isChecked());
    ASSERT_TRUE(QFile::exists(logs + "/127_0_0_.log"));

    ASSERT_TRUE(QDir(logs).removeRecursively());  // the log's folder goes away
    QTest::keyClicks(w.view(), "seq 1000 1400");
    QTest::keyClick(w.view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item->isChecked(); }, 10000));
    EXPECT_TRUE(w.statusPanel()->help().contains("cannot be written"))
        << w.statusPanel()->help().toStdString();
    EXPECT_EQ(w.workingEntry().capture_enabled, 0);
    w.session().disconnect();
}
