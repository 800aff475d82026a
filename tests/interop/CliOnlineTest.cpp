// orvanta-cli online against real peers, run as a user runs it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <fstream>

#include "CliProcess.h"
#include "Peers.h"
#include "book/EntryFile.h"
#include "book/EntryFiles.h"

using orv::test::Peer;

namespace {

struct CliResult {
    int code = -1;
    std::string out, err;
};

// Any negative code from runOrvantaCli becomes -1; stdin input defaults to empty.
CliResult runCli(const QStringList& args, const QByteArray& input = {}) {
    const auto r = orv::test::runOrvantaCli(args, input);
    return {r.code < 0 ? -1 : r.code, r.out.toStdString(), r.err.toStdString()};
}

// Looks up the entry file by name under the home folder. EXPECT_TRUE, not ASSERT, lets a missing
// file return a default-constructed entry, so the later field checks still run.
orv::book::SessionEntry savedEntry(const QString& home, const std::string& name) {
    orv::book::SessionEntry e;
    auto file = orv::book::findEntryFile(home.toStdString(), name);
    EXPECT_TRUE(file.has_value()) << name;
    if (file) orv::book::ReadEntryFile(*file, e);
    return e;
}

TEST(CliOnline, RunsStepsAndDumpsTheShellsScreen) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    auto r = runCli({"--home", home.path(), "127.0.0.1", QString::number(peer.port()), "--expect",
                     "$ ", "--type", "echo $((6*7))^M", "--expect", "42", "--dump-screen"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The dump shows the typed line, the shell's answer 42 and the next prompt on three rows.
    EXPECT_NE(r.out.find("$ echo $((6*7))\n42\n$ \n"), std::string::npos) << r.out;
    // The cursor is on the third row, just after the new "$ ".
    EXPECT_NE(r.out.find("cursor: 3,3\n"), std::string::npos) << r.out;
}

TEST(CliOnline, RunOnlyOptionsAreNotSavedButTheSessionsChangesAre) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    // The run asks for --term 6 with 30 rows of 132 columns; "stty size" answers "30 132" and
    // $TERM prints vt220.
    auto r = runCli({"--home", home.path(), "--term", "6", "--rows", "30", "--columns", "132",
                     "127.0.0.1", QString::number(peer.port()), "--expect", "$ ", "--type",
                     "echo $TERM; stty size^M", "--expect", "30 132", "--dump-screen"});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("vt220\n"), std::string::npos) << r.out;
    const auto e = savedEntry(home.path(), "127_0_0_");
    // The saved entry keeps terminal_type 4, vt100, 24 rows and no wide columns, so none of the
    // run-only options were written.
    EXPECT_EQ(e.terminal_type, 4);
    EXPECT_EQ(orv::book::textOf(e.terminal_id), "vt100");
    EXPECT_EQ(e.term_height, 24);
    EXPECT_EQ(e.wide_columns, 0);
    EXPECT_EQ(e.port, peer.port());  // the command line's host and port are kept
    EXPECT_EQ(e.telnet_binary, 1);   // as negotiated by the host
}

TEST(CliOnline, ExitCodesSayWhatWentWrong) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    const QString port = QString::number(peer.port());

    // With --timeout 1 an --expect that never matches ends with code 1 and names the failing step.
    auto timedOut = runCli(
        {"--home", home.path(), "127.0.0.1", port, "--timeout", "1", "--expect", "no such text"});
    EXPECT_EQ(timedOut.code, 1);
    EXPECT_NE(timedOut.err.find(
                  "--expect 'no such text': No matching string found within timeout period"),
              std::string::npos)
        << timedOut.err;

    // Nothing listens on the free loopback port, so the connection is refused: code 2.
    auto refused = runCli({"--home", home.path(), "127.0.0.1",
                           QString::number(orv::test::freeLoopbackPort()), "--expect", "$ "});
    EXPECT_EQ(refused.code, 2) << refused.err;

    // "exit" closes the shell before the second --expect can match: code 3.
    auto closed = runCli({"--home", home.path(), "127.0.0.1", port, "--expect", "$ ", "--type",
                          "exit^M", "--expect", "never shown"});
    EXPECT_EQ(closed.code, 3) << closed.err;

    // Code 64 is expected for a missing host, an unknown --entry name, --term 11 and an unknown
    // option.
    EXPECT_EQ(runCli({"--home", home.path()}).code, 64);
    EXPECT_EQ(runCli({"--home", home.path(), "--entry", "missing"}).code, 64);
    EXPECT_EQ(runCli({"--home", home.path(), "--term", "11", "host"}).code, 64);
    EXPECT_EQ(runCli({"--home", home.path(), "--bogus", "host"}).code, 64);
}

TEST(CliOnline, InteractiveModePassesDataThrough) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    // telnetd may drop what the shell wrote just before it exited, so the shell waits a little.
    auto r = runCli({"--home", home.path(), "127.0.0.1", QString::number(peer.port())},
                    "echo pass-$((2+3)); sleep 0.3\rexit\r");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("pass-5"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\xff'), std::string::npos);  // Telnet commands never reach the output
}

TEST(CliOnline, RloginReportsTheWindowSize) {
    Peer peer(Peer::Kind::Rlogind);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    // Only the rows are given: the shell reports 33 rows and 80 columns.
    auto r = runCli({"--home", home.path(), "--rlogin", "--user", Peer::kUser, "--rows", "33",
                     "127.0.0.1", QString::number(peer.port()), "--expect", "$ ", "--type",
                     "stty size^M", "--expect", "33 80", "--dump-screen"});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("33 80\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x80'), std::string::npos) << "a stray urgent byte reached the screen";
}

// The firewall is itself a Telnet host with a real login: the script logs in and shows that the
// destination's host and port reach it.
TEST(CliOnline, FirewallScriptLogsInAndSendsSiteAndPort) {
    Peer firewall(Peer::Kind::TelnetdLogin);
    ASSERT_TRUE(firewall.ok()) << firewall.error();
    QTemporaryDir home;
    // The login script is written to pxtel.txt in the home folder. The lower-case waitstring must
    // be accepted as well, since the run is expected to succeed.
    std::ofstream(home.filePath("pxtel.txt").toStdString()) << "! log in to the firewall\n"
                                                               "TIMEOUT 20\n"
                                                               "WAITSTRING \"login:\"\n"
                                                               "SEND \"peertest^M\"\n"
                                                               "waitstring \"Password:\"\n"
                                                               "SEND \"$PASS^M\"\n"
                                                               "WAITSTRING \"$ \"\n"
                                                               "SEND \"echo dest=$SITE:$PORT^M\"\n"
                                                               "EXIT\n";
    // The password file holds the login's password, which is sent in place of $PASS.
    std::ofstream(home.filePath("pw").toStdString()) << "peertest\n";
    auto r = runCli({"--home", home.path(), "--firewall",
                     "127.0.0.1:" + QString::number(firewall.port()), "--password-file",
                     home.filePath("pw"), "inner.example", "2325", "--timeout", "20", "--expect",
                     "dest=inner.example:2325", "--dump-screen"});
    // Success needs "dest=inner.example:2325" on the firewall's screen, that is, $SITE and $PORT
    // replaced by the destination given on the command line.
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("dest=inner.example:2325"), std::string::npos) << r.out;
    // inner.example is saved as inner_ex under the same eight-character rule.
    const auto e = savedEntry(home.path(), "inner_ex");
    EXPECT_EQ(e.use_firewall, 0);  // --firewall is for this run only
}

}  // namespace
