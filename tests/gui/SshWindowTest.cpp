// SSH in the window, as a person uses it: an SSH entry made in the Telnetbook's editor, the
// unknown host key accepted once in its dialog, the password asked in another, the shell used
// from the terminal view; then the host key changes and the connection is refused with a warning.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "GuiFixture.h"
#include "Peers.h"
#include "SshPeer.h"
#include "book/EntryFiles.h"
#include "gui/book/EntryEditorDialog.h"
#include "gui/book/TelnetbookDialog.h"
#include "gui/connection/SshQuestionDialog.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/CommandIds.h"
#include "session/EntrySidecar.h"
#include "session/Session.h"
#include "term/ScreenDump.h"

using namespace orv;
using namespace orv::gui;
using namespace orv::gui::test;
using orv::session::SshQuestion;

namespace {

template <class Dialog>
Dialog* openChild(QWidget* parent) {
    for (Dialog* d : parent->findChildren<Dialog*>())
        if (d->isVisible()) return d;
    return nullptr;
}

// $HOME points into the test's folder while it runs: the real ~/.ssh is never read or written.
struct TemporaryHome {
    QByteArray saved = qgetenv("HOME");
    QByteArray savedAgent = qgetenv("SSH_AUTH_SOCK");
    explicit TemporaryHome(const QString& path) {
        qputenv("HOME", path.toLocal8Bit());
        qunsetenv("SSH_AUTH_SOCK");
    }
    ~TemporaryHome() {
        qputenv("HOME", saved);
        if (!savedAgent.isEmpty()) qputenv("SSH_AUTH_SOCK", savedAgent);
    }
};

void retype(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

std::string screen(MainWindow& w) { return term::dumpScreen(w.session().terminal().screen()); }

SshQuestionDialog* waitForQuestion(MainWindow& w, SshQuestion::Kind kind) {
    SshQuestionDialog* d = nullptr;
    // The caller checks the dialog returned.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            d = w.sshQuestionDialog();
            return d && d->isVisible() && d->question().kind == kind;
        },
        10000));
    return d && d->isVisible() && d->question().kind == kind ? d : nullptr;
}

}  // namespace

TEST_F(GuiTest, SshEntryFromTheBookConnectsOnceTrustedAndRefusesAChangedKey) {
    orv::test::SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    TemporaryHome home(dir_.filePath("home"));
    setSetting("Bookbox", "0");
    MainWindow& w = start();

    // The entry: SSH chosen in the editor gets port 22 until the test's port is typed.
    w.command(cmd::Telnetbook);
    auto* book = openChild<TelnetbookDialog>(&w);
    ASSERT_NE(book, nullptr);
    book->newButton()->click();
    auto* editor = openChild<EntryEditorDialog>(book);
    ASSERT_NE(editor, nullptr);
    retype(editor->name(), "sshhost");
    retype(editor->address(), "127.0.0.1");
    editor->protocol()->setCurrentIndex(static_cast<int>(book::Transport::Ssh));
    EXPECT_EQ(editor->port()->text(), "22");
    EXPECT_TRUE(editor->userName()->isEnabled());
    EXPECT_TRUE(editor->identity()->isEnabled());
    EXPECT_FALSE(editor->useFirewall()->isEnabled());
    editor->port()->setText(QString::number(peer.port()));
    QTest::keyClicks(editor->userName(), orv::test::Peer::kUser);
    editor->accept();
    ASSERT_FALSE(editor->isVisible());
    book::SessionEntry stored;
    auto file = book::findEntryFile(dir_.path().toStdString(), "sshhost");
    ASSERT_TRUE(file);
    ASSERT_EQ(session::readEntryAndSidecar(*file, stored), 0);
    EXPECT_EQ(book::transportOf(stored), book::Transport::Ssh);
    EXPECT_EQ(stored.ext.ssh.user, orv::test::Peer::kUser);
    EXPECT_EQ(book::textOf(stored.rlogin_user), "");

    // Connect: the unknown key is shown and accepted, then the password asked.
    const auto found = book->list()->findItems("sshhost", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    book->list()->setCurrentItem(found.front());
    book->connectButton()->click();
    SshQuestionDialog* q = waitForQuestion(w, SshQuestion::Kind::HostKey);
    ASSERT_NE(q, nullptr) << messages.size();
    EXPECT_TRUE(q->text()->text().contains("ED25519 key fingerprint is\nSHA256:"))
        << q->text()->text().toStdString();
    EXPECT_EQ(q->okButton()->text(), "Accept");
    q->okButton()->click();
    q = waitForQuestion(w, SshQuestion::Kind::Password);
    ASSERT_NE(q, nullptr);
    QTest::keyClicks(q->field(), orv::test::Peer::kPassword);
    q->okButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().online(); }, 10000))
        << (messages.empty() ? std::string() : messages.back().text.toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen(w).find("$ ") != std::string::npos; }, 10000));
    QTest::keyClicks(w.view(), "echo $((6*7))");
    QTest::keyClick(w.view(), Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen(w).find("\n42\n") != std::string::npos; }, 10000))
        << screen(w);
    w.session().disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.session().online(); }, 5000));
    const QString known = dir_.filePath("home/.ssh/known_hosts");
    ASSERT_TRUE(QFile::exists(known));

    // The host's key changes: a warning naming the line to remove, no question, no session.
    std::ofstream(known.toStdString()) << peer.otherKnownHostsLine() << "\n";
    messages.clear();
    w.command(cmd::Telnetbook);
    book = openChild<TelnetbookDialog>(&w);
    ASSERT_NE(book, nullptr);
    book->list()->setCurrentItem(book->list()->findItems("sshhost", Qt::MatchExactly).front());
    book->connectButton()->click();
    const MessageRequest* warning = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const MessageRequest& m : messages)
                if (m.caption == "Host key changed") warning = &m;
            return warning != nullptr;
        },
        10000));
    EXPECT_TRUE(warning->text.contains(known + ", line 1")) << warning->text.toStdString();
    EXPECT_TRUE(warning->text.startsWith("WARNING: the host key of [127.0.0.1]:"));
    EXPECT_EQ(w.sshQuestionDialog(), nullptr);
    EXPECT_FALSE(w.session().online());
}

// Quick Connect takes "ssh://user@host:port": an SSH session as that user, the progress window
// stepping aside while the host key is asked about.
TEST_F(GuiTest, QuickConnectWithAnSshLinkOpensAnSshSession) {
    orv::test::SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    TemporaryHome home(dir_.filePath("home"));
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    ASSERT_TRUE(w.quickConnect(
        QString("ssh://%1@127.0.0.1:%2").arg(orv::test::Peer::kUser).arg(peer.port())));
    SshQuestionDialog* q = waitForQuestion(w, SshQuestion::Kind::HostKey);
    ASSERT_NE(q, nullptr) << messages.size();
    q->okButton()->click();
    q = waitForQuestion(w, SshQuestion::Kind::Password);
    ASSERT_NE(q, nullptr);
    QTest::keyClicks(q->field(), orv::test::Peer::kPassword);
    q->okButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().online(); }, 10000))
        << (messages.empty() ? std::string() : messages.back().text.toStdString());
    EXPECT_EQ(w.session().transport(), book::Transport::Ssh);
    EXPECT_EQ(w.workingEntry().ext.ssh.user, orv::test::Peer::kUser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen(w).find("$ ") != std::string::npos; }, 10000));
    QTest::keyClicks(w.view(), "whoami");
    QTest::keyClick(w.view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return screen(w).find(std::string("\n") + orv::test::Peer::kUser + "\n") !=
                   std::string::npos;
        },
        10000))
        << screen(w);
    w.session().disconnect();
}
