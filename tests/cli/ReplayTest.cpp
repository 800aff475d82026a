#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "book/SessionEntry.h"
#include "CliProcess.h"

namespace {

struct ReplayRun {
    int exitCode;
    QByteArray out;
    QString err;
};

ReplayRun replay(const QStringList& args, const QByteArray& stdinBytes = {}) {
    const auto r = orv::test::runOrvantaCli(args, stdinBytes);
    if (r.code == -1) return {-1, {}, "did not finish"};
    return {r.code, r.out, QString::fromUtf8(r.err)};
}

class Replay : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray blankRows(int n) { return QByteArray(n, '\n'); }
};

TEST_F(Replay, DumpsTheScreenEscapedWithTheCursor) {
    const QString in = file("in", "hello\r\nwor\\ld\r\n");
    const ReplayRun r = replay({"--replay", in});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray want = "hello\nwor\\\\ld\n" + blankRows(22) + "cursor: 3,1\n";
    EXPECT_EQ(r.out, want);
    // Standard input works the same; a pending wrap shows as column 81.
    const ReplayRun s = replay({"--replay", "-", "--dump-screen"}, QByteArray(80, 'x'));
    EXPECT_TRUE(s.out.endsWith("\ncursor: 1,81\n")) << s.out.toStdString();
}

TEST_F(Replay, OutputsFollowInFixedOrderAndRepliesGoToTheirFile) {
    const QString in = file("in", "ab\xff\xfd\x18\r\nc");
    const QString replies = dir.filePath("replies");
    const ReplayRun r = replay({"--dump-history", "--replay", in, "--rows", "24", "--scrollback", "24",
                          "--dump-attributes", "--dump-screen", "--replies", replies});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray screen = "ab\nc\n" + blankRows(22) + "cursor: 2,2\n";
    QByteArray attrs = "7070" + QByteArray(78 * 2, '0') + "\n" + "70" + QByteArray(79 * 2, '0') + "\n";
    for (int i = 0; i < 22; ++i) attrs += QByteArray(160, '0') + "\n";
    const QByteArray history = "ab\nc\n" + blankRows(22);
    EXPECT_EQ(r.out, screen + attrs + history);
    QFile f(replies);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xff\xfb\x18"));
}

TEST_F(Replay, OptionsShapeTheTerminal) {
    const QString in = file("in", "a\xff" "b\x1b" "c");
    const ReplayRun r = replay({"--replay", in, "--rlogin", "--term", "1", "--columns", "132", "--rows", "30",
                          "--dump-attributes"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    EXPECT_EQ(lines.size(), 31);  // 30 rows and the empty rest after the last newline
    EXPECT_EQ(lines[0].size(), 264);

    const ReplayRun s = replay({"--replay", in, "--rlogin", "--term", "1"});
    EXPECT_TRUE(s.out.startsWith("a\xff" "bc\n")) << s.out.toStdString();
}

TEST_F(Replay, WorkingEntryComesFromTheDataFolder) {
    orv::book::SessionEntry e;
    e.wide_columns = 1;
    e.autowrap = 0;
    const auto image = orv::book::serialize(e);
    file("Wide.TEL", QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size())));
    const QString in = file("in", QByteArray(140, 'y'));
    const ReplayRun r = replay({"--replay", in, "--home", dir.path(), "--entry", "wide"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QByteArray(132, 'y') + "\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("cursor: 1,133\n")) << r.out.toStdString();

    const ReplayRun missing = replay({"--replay", in, "--home", dir.path(), "--entry", "nosuch"});
    EXPECT_EQ(missing.exitCode, 64);
    EXPECT_TRUE(missing.err.contains("nosuch")) << missing.err.toStdString();
}

TEST_F(Replay, BadOptionsAndFilesExitWithUsage) {
    const QString in = file("in", "x");
    const struct {
        QStringList args;
        const char* named;
    } cases[] = {
        {{"--replay", in, "--term", "11"}, "--term"},
        {{"--replay", in, "--term", "4x"}, "--term"},
        {{"--replay", in, "--columns", "100"}, "--columns"},
        {{"--replay", in, "--rows", "23"}, "--rows"},
        {{"--replay", in, "--scrollback", "3001"}, "--scrollback"},
        {{"--replay", in, "--bogus"}, "--bogus"},
        {{"--replay", dir.filePath("absent")}, "absent"},
        {{"--replay", in, "--replies", dir.filePath("no/such/dir/r")}, "--replies"},
    };
    for (const auto& c : cases) {
        const ReplayRun r = replay(c.args);
        EXPECT_EQ(r.exitCode, 64) << c.named;
        EXPECT_TRUE(r.err.contains(c.named)) << c.named << ": " << r.err.toStdString();
    }
}

}  // namespace
