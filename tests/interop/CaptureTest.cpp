// Session capture of a real shell session, through orvanta-cli --capture.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "CliProcess.h"
#include "Peers.h"
#include "book/EntryFile.h"
#include "book/EntryFiles.h"

using orv::test::Peer;

namespace {

struct Run {
    int code = -1;
    std::string err;
};

// One session that prints "abc", a tab, "def", a clear-screen and a colour sequence, and
// "run" followed by 11 * n, then disconnects.
Run captureRun(const QString& home, int port, const QString& capture, int n) {
    QProcess p;
    orv::test::prepareCliProcess(p);
    // The echoed command line differs from its output, so --expect waits for the output.
    p.start(
        ORVANTA_CLI_PATH,
        {"--home", home, capture, "127.0.0.1", QString::number(port), "--expect", "$ ", "--type",
         QString("printf 'abc\\tdef\\033[2J\\033[1;31m%s\\033[0m\\n' run$((%1*11))^M").arg(n),
         "--expect", QString("run%1").arg(n * 11), "--disconnect"});
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardError().toStdString()};
}

std::string readFile(const QString& path) {
    std::ifstream f(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Capture, CliLogsTheShellsTextAppendingOrOverwriting) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    const QString log = home.filePath("127_0_0_.log");  // the entry named after the host

    auto first = captureRun(home.path(), peer.port(), "--capture", 1);
    ASSERT_EQ(first.code, 0) << first.err;
    const std::string firstLog = readFile(log);
    // The tab after "abc" (column 3) is 5 spaces; neither the sequences nor their effect show.
    EXPECT_NE(firstLog.find("\r\nabc     defrun11\r\n"), std::string::npos) << firstLog;
    EXPECT_EQ(firstLog.find('\x1b'), std::string::npos) << firstLog;

    auto appended = captureRun(home.path(), peer.port(), "--capture=append", 2);
    ASSERT_EQ(appended.code, 0) << appended.err;
    const std::string both = readFile(log);
    EXPECT_EQ(both.rfind(firstLog, 0), 0u) << "the old log is kept at the start";
    EXPECT_NE(both.find("defrun11\r\n"), std::string::npos);
    EXPECT_NE(both.find("defrun22\r\n"), std::string::npos);

    auto overwritten = captureRun(home.path(), peer.port(), "--capture=overwrite", 3);
    ASSERT_EQ(overwritten.code, 0) << overwritten.err;
    const std::string last = readFile(log);
    EXPECT_EQ(last.find("defrun11"), std::string::npos) << last;
    EXPECT_NE(last.find("defrun33\r\n"), std::string::npos) << last;

    // The option is for the run only: the saved entry does not capture.
    orv::book::SessionEntry e;
    auto file = orv::book::findEntryFile(home.path().toStdString(), "127_0_0_");
    ASSERT_TRUE(file.has_value());
    orv::book::ReadEntryFile(*file, e);
    EXPECT_EQ(e.capture_enabled, 0);

    // A wrong mode is refused.
    QProcess bad;
    orv::test::prepareCliProcess(bad);
    bad.start(ORVANTA_CLI_PATH,
              {"--home", home.path(), "--capture=both", "127.0.0.1", "1", "--disconnect"});
    bad.waitForFinished(30000);
    EXPECT_EQ(bad.exitCode(), 64);
}

TEST(Capture, InteractiveSessionIsLoggedToo) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    QProcess p;
    orv::test::prepareCliProcess(p);
    // No steps: the host's bytes go to standard output as they are, the log gets their text.
    p.start(ORVANTA_CLI_PATH,
            {"--home", home.path(), "--capture", "127.0.0.1", QString::number(peer.port())});
    // Typed ahead, the output may follow a prompt on the same row: a CR puts it in column 0.
    p.write("printf '\\rab\\tc\\033[1mX%sY\\033[0m\\n' $((6*7))\r");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find("\x1b[1mX42Y"), std::string::npos) << out;
    const std::string log = readFile(home.filePath("127_0_0_.log"));
    EXPECT_NE(log.find("\rab      cX42Y\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    EXPECT_EQ(log.find('\t'), std::string::npos) << log;
}

TEST(Capture, HostClosingWritesWhatIsHeld) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    QProcess p;
    orv::test::prepareCliProcess(p);
    // telnetd may drop what the shell wrote just before it exited, so the shell waits a little.
    p.start(ORVANTA_CLI_PATH, {"--home", home.path(), "--capture", "127.0.0.1",
                               QString::number(peer.port()), "--expect", "$ ", "--type",
                               "printf 'last%s\\n' word; sleep 0.3; exit^M", "--sleep", "10000"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 3);  // the host closed before the steps were done
    // Far below one block: only the end of the session wrote it.
    const std::string log = readFile(home.filePath("127_0_0_.log"));
    EXPECT_NE(log.find("lastword\r\n"), std::string::npos)
        << log << "\n"
        << p.readAllStandardError().toStdString();
}

TEST(Capture, LogThatCannotBeCreatedIsReported) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    // A folder in the log's place: the log cannot be created; the session still runs.
    ASSERT_TRUE(QDir(home.path()).mkdir("127_0_0_.log"));
    auto r = captureRun(home.path(), peer.port(), "--capture=overwrite", 4);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("File open error"), std::string::npos) << r.err;
}

}  // namespace
