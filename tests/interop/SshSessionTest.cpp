// The SSH session path in process, as the window drives it: the host-key question answered
// through the session, the pseudo-terminal following the terminal's size, connection failures.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTemporaryDir>
#include <fstream>

#include "Peers.h"
#include "QtWait.h"
#include "SshPeer.h"
#include "book/DefaultEntry.h"
#include "session/Session.h"
#include "term/ScreenDump.h"

using orv::session::Session;
using orv::session::SshQuestion;
using orv::test::spinUntil;
using orv::test::SshPeer;

namespace {

// Runs one SSH session from a throwaway home: the entry and the config point at the temporary
// directory, and the signal handlers record every question asked, the close and whether the host
// caused it, and the latest connect-failure text, which the tests poll with spinUntil.
struct SshHarness {
    QTemporaryDir home;
    orv::book::SessionEntry entry;
    std::unique_ptr<Session> session;
    std::vector<SshQuestion> questions;
    bool closed = false, closedByHost = false;
    QString failure;

    SshHarness(int port, const std::string& identity, int timeoutMs = 30000) {
        qunsetenv("SSH_AUTH_SOCK");
        entry = orv::book::startupDefaults(home.path().toStdString(), {});
        orv::book::setText(entry.entry_name, "sshpeer");
        orv::book::setText(entry.host_address, "127.0.0.1");
        entry.port = port;
        entry.ext.transport = orv::book::Transport::Ssh;
        entry.ext.ssh.user = orv::test::Peer::kUser;
        entry.ext.ssh.identity = identity;
        orv::session::SessionConfig config;
        config.dataFolder = home.path().toStdString();
        // The known_hosts file starts absent in the fresh directory, so the server's key is
        // unknown and the session asks about it; the declined case checks that the file is still
        // absent afterwards.
        config.sshKnownHosts = home.path() + "/known_hosts";
        // Defaults to 30000 ms; the silent-server case passes 500 so that its timeout fires well
        // inside the 5000 ms wait.
        config.connectTimeoutMs = timeoutMs;
        session = std::make_unique<Session>(entry, config);
        QObject::connect(session.get(), &Session::sshQuestion,
                         [this](const SshQuestion& q) { questions.push_back(q); });
        QObject::connect(session.get(), &Session::closed, [this](bool byHost) {
            closed = true;
            closedByHost = byHost;
        });
        QObject::connect(session.get(), &Session::connectFailed,
                         [this](const QString& m, const QString&) { failure = m; });
    }
    std::string screen() { return orv::term::dumpScreen(session->terminal().screen()); }
    bool screenHas(const std::string& text) { return screen().find(text) != std::string::npos; }
    void type(const std::string& text) {
        // Sends the string's bytes as typed, without its terminator; a carriage return in the text
        // stands for Enter.
        session->sendTyped(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
};

TEST(SshSession, AsksAboutTheHostKeyFollowsResizesAndEndsWithTheShell) {
    SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    SshHarness h(peer.port(), peer.clientKey());
    h.session->start();
    // Waits for a question or a failure, so a connect that fails ends the wait at once and prints
    // its message.
    ASSERT_TRUE(spinUntil([&] { return !h.questions.empty() || !h.failure.isEmpty(); }))
        << h.failure.toStdString();
    ASSERT_EQ(h.questions.size(), 1u) << h.failure.toStdString();
    const SshQuestion& q = h.questions.front();
    EXPECT_EQ(q.kind, SshQuestion::Kind::HostKey);
    EXPECT_EQ(q.keyType, "ED25519");
    EXPECT_TRUE(q.fingerprint.startsWith("SHA256:")) << q.fingerprint.toStdString();
    // Until the host-key question is answered, the session stays in its connecting state.
    EXPECT_TRUE(h.session->connecting());
    // An empty answer accepts the key here: the shell's prompt appears afterwards.
    h.session->answerSsh({});
    ASSERT_TRUE(spinUntil([&] { return h.screenHas("$ "); }))
        << h.failure.toStdString() << h.screen();
    EXPECT_TRUE(h.session->online());
    EXPECT_EQ(h.session->connectedText(), "127.0.0.1 is connected");

    // The window grows: the host hears of it (window-change) before the next command.
    h.session->setTerminalHeight(36);
    // clear empties the screen first, so the search finds only this run's output: 36 rows from the
    // new height, the 80 columns unchanged, then vt100.
    h.type("clear; stty size; echo $TERM\r");
    ASSERT_TRUE(spinUntil([&] { return h.screenHas("36 80\nvt100\n"); })) << h.screen();

    h.type("exit\r");
    ASSERT_TRUE(spinUntil([&] { return h.closed; })) << h.screen();
    // The shell's exit closes the session from the host side, so closed reports byHost as true.
    EXPECT_TRUE(h.closedByHost);
    EXPECT_FALSE(h.session->online());
}

TEST(SshSession, RefusedSilentAndDeclinedConnectionsAreReported) {
    {
        // A server that accepts the connection and never speaks SSH.
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        // No identity is needed, because the handshake never gets past the server's silence.
        SshHarness h(silent.serverPort(), {}, 500);
        h.session->start();
        ASSERT_TRUE(spinUntil([&] { return !h.failure.isEmpty(); }, 5000));
        // The address is bracketed before the port.
        EXPECT_EQ(h.failure.toStdString(),
                  "The SSH server [127.0.0.1]:" + std::to_string(silent.serverPort()) +
                      " did not answer in time");
        EXPECT_FALSE(h.session->connecting());
    }
    {
        SshHarness h(orv::test::freeLoopbackPort(), {});
        h.session->start();
        ASSERT_TRUE(spinUntil([&] { return !h.failure.isEmpty(); }));
        EXPECT_TRUE(h.failure.contains("refused", Qt::CaseInsensitive)) << h.failure.toStdString();
    }
    SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    SshHarness h(peer.port(), peer.clientKey());
    h.session->start();
    ASSERT_TRUE(spinUntil([&] { return !h.questions.empty(); }));
    // Declining the host-key question fails the connect and leaves no known_hosts file behind.
    h.session->cancelSsh();
    ASSERT_TRUE(spinUntil([&] { return !h.failure.isEmpty(); }));
    EXPECT_TRUE(h.failure.contains("was not accepted")) << h.failure.toStdString();
    EXPECT_FALSE(h.session->connecting());
    EXPECT_FALSE(QFile::exists(h.home.path() + "/known_hosts"));
}

}  // namespace
