// The whole session path against a real inetutils telnetd on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "Peers.h"
#include "QtWait.h"
#include "book/EntryFile.h"
#include "book/EntryFiles.h"
#include "session/Session.h"
#include "term/ScreenDump.h"

using orv::book::SessionEntry;
using orv::session::Session;
using orv::test::Peer;
namespace fs = std::filesystem;

namespace {

using orv::test::spinUntil;

// A unique directory under /tmp from mkdtemp, which fills in the X's of the writable template in
// place; the destructor removes it along with everything the session saved there.
struct Folder {
    fs::path path;
    Folder() {
        char tmpl[] = "/tmp/orvanta-test-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~Folder() { fs::remove_all(path); }
};

// Like the SSH harness, but built from a default SessionEntry with only the name, address, port
// and terminal set; it records the close and the latest connect failure.
struct Harness {
    Folder home;
    SessionEntry entry;
    std::unique_ptr<Session> session;
    bool closed = false, closedByHost = false;
    QString failure;

    // Terminal type and id go together; the vt220 test passes 6 with "vt220", and the host then
    // reports that id as $TERM.
    Harness(int port, int terminalType = 4, const char* terminalId = "vt100") {
        orv::book::setText(entry.entry_name, "peer");
        orv::book::setText(entry.host_address, "127.0.0.1");
        entry.port = port;
        entry.terminal_type = static_cast<int16_t>(terminalType);
        orv::book::setText(entry.terminal_id, terminalId);
        orv::session::SessionConfig config;
        config.dataFolder = home.path;
        session = std::make_unique<Session>(entry, config);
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
        session->sendTyped(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
};

TEST(TelnetSession, NegotiatesRunsACommandAndReportsTheRealSize) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    Harness h(peer.port());
    // These are set after the session is built but before start; the host later reports 30 rows
    // and 132 columns.
    h.entry.term_height = 30;
    h.entry.wide_columns = 1;
    h.session->start();
    ASSERT_TRUE(spinUntil([&] { return h.screenHas("$ "); }))
        << h.failure.toStdString() << h.screen();
    EXPECT_TRUE(h.session->online());
    EXPECT_EQ(h.session->connectedText(), "127.0.0.1 is connected");
    // The host echoes (WILL ECHO); BINARY was asked for by the host and granted.
    EXPECT_EQ(h.entry.local_echo, 0);

    // The arithmetic prints 42, which the echoed command line never contains, so finding it shows
    // that the shell ran the command.
    h.type("echo $((6*7)); stty size; echo $TERM\r");
    // $TERM is printed last, so once vt100 shows, the two earlier lines are on screen too.
    ASSERT_TRUE(spinUntil([&] { return h.screenHas("vt100\n"); })) << h.screen();
    const std::string screen = h.screen();
    EXPECT_NE(screen.find("\n42\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\n30 132\n"), std::string::npos) << screen;
}

// Every change of columns or rows reaches the host's tty: 132 columns switched on by the host
// (DECCOLM), rows from the preferences, and back to 80.
TEST(TelnetSession, SizeChangesReachTheHost) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    Harness h(peer.port());
    h.session->start();
    ASSERT_TRUE(spinUntil([&] { return h.screenHas("$ "); }))
        << h.failure.toStdString() << h.screen();
    // Each mark comes from shell arithmetic so the echoed command cannot match it early, and the
    // three sizes differ, so an earlier step's stty output never satisfies a later search.
    const struct {
        int rows;  // set from the preferences first; 0: unchanged
        const char* command;
        const char* mark;  // what the command prints when it is done
        const char* size;
    } steps[] = {
        {0, "printf '\\033[?3h'; echo a$((1+1))\r", "a2\n", "24 132\n"},
        {30, "echo b$((1+1))\r", "b2\n", "30 132\n"},
        {0, "printf '\\033[?3l'; echo c$((1+1))\r", "c2\n", "30 80\n"},
    };
    for (const auto& step : steps) {
        // Rows change through the session; columns change only through the DECCOLM sequences in
        // the commands, which leave the row count as it was.
        if (step.rows) h.session->setTerminalHeight(step.rows);
        h.type(step.command);
        // The mark is awaited before stty size, so the command that changed the mode has finished
        // before the size is asked.
        ASSERT_TRUE(spinUntil([&] { return h.screenHas(step.mark); }))
            << step.command << h.screen();
        h.type("stty size\r");
        EXPECT_TRUE(spinUntil([&] { return h.screenHas(step.size); })) << step.size << h.screen();
    }
}

TEST(TelnetSession, HostCloseEndsTheSessionAndSavesTheEntry) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    Harness h(peer.port());
    h.session->start();
    ASSERT_TRUE(spinUntil([&] { return h.screenHas("$ "); })) << h.screen();
    // Changed after start; the saved file must hold this value, which shows the entry is written
    // when the session closes.
    h.entry.keypad_application = 1;  // changed during the session
    h.type("exit\r");
    ASSERT_TRUE(spinUntil([&] { return h.closed; }));
    EXPECT_TRUE(h.closedByHost);
    EXPECT_FALSE(h.session->online());
    // The entry file is looked up by the entry name "peer" in the data folder.
    auto file = orv::book::findEntryFile(h.home.path, "peer");
    ASSERT_TRUE(file.has_value());
    SessionEntry saved;
    // ReadEntryFile returns 0 on success.
    ASSERT_EQ(orv::book::ReadEntryFile(*file, saved), 0);
    EXPECT_EQ(saved.keypad_application, 1);
    EXPECT_EQ(saved.local_echo, h.entry.local_echo);
    EXPECT_EQ(saved.port, peer.port());
}

TEST(TelnetSession, UserDisconnectSavesTheEntryToo) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    Harness h(peer.port(), 6, "vt220");
    h.session->start();
    ASSERT_TRUE(spinUntil([&] { return h.screenHas("$ "); })) << h.screen();
    h.type("echo $TERM\r");
    ASSERT_TRUE(spinUntil([&] { return h.screenHas("vt220\n"); })) << h.screen();
    h.session->disconnect();
    // Checked without waiting: a disconnect asked for by the user emits closed before it returns,
    // with byHost false.
    EXPECT_TRUE(h.closed);
    EXPECT_FALSE(h.closedByHost);
    EXPECT_TRUE(orv::book::findEntryFile(h.home.path, "peer").has_value());
}

TEST(TelnetSession, RefusedConnectionIsReported) {
    Harness h(orv::test::freeLoopbackPort());
    h.session->start();
    ASSERT_TRUE(spinUntil([&] { return !h.failure.isEmpty(); }));
    // Either of two wordings is accepted for the prefix; both must end with the refusal text.
    EXPECT_TRUE(h.failure.startsWith("Failed to connect:") ||
                h.failure.startsWith("Connect failed ("));
    EXPECT_TRUE(h.failure.endsWith("(Connection refused)")) << h.failure.toStdString();
    EXPECT_FALSE(h.session->online());
}

}  // namespace
