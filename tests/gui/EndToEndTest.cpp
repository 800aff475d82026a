// The whole program on a real host: the window started with a command-line host connects at
// start, keys typed into the terminal view reach the shell, and its answer is on the screen.

#include <QApplication>

#include "GuiFixture.h"
#include "Peers.h"
#include "gui/terminal/TerminalView.h"
#include "session/Session.h"

using namespace orv::gui;
using namespace orv::gui::test;

namespace {

// The live screen's rows as text.
QStringList screenRows(orv::session::Session& session) {
    const auto& m = session.terminal().screen();
    QStringList rows;
    for (int r = 0; r < m.rows(); ++r) {
        const auto& line = m.line(m.slotOfRow(r));
        rows << QString::fromLatin1(reinterpret_cast<const char*>(line.text.data()), line.length);
    }
    return rows;
}

}  // namespace

TEST_F(GuiTest, TypedCommandIsAnsweredOnTheScreen) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    MainWindow& w = startConnected(peer.port());
    ASSERT_TRUE(w.session().online());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screenRows(w.session()).join('\n').contains("$ "); }, 10000))
        << screenRows(w.session()).join('\n').toStdString();

    // The quotes make the answer differ from the echoed command line.
    QTest::keyClicks(w.view(), "echo hel''lo");
    QTest::keyClick(w.view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenRows(w.session()).contains("hello"); }, 10000))
        << screenRows(w.session()).join('\n').toStdString();
    EXPECT_TRUE(screenRows(w.session()).contains("$ echo hel''lo"));

    w.session().disconnect();
}
