/*
 * Tests `orvanta-cli --replay`, which feeds bytes from a file or standard input (`-`) to a
 * terminal and prints its state. The tests compare the screen dump (one line per row, backslashes
 * doubled, then a `cursor: row,column` line), the attribute and history dumps, and the replies
 * file written by `--replies`. They also check how the command-line options, the character set and
 * a saved entry shape that terminal. The long-input test builds its expected output in-process by
 * feeding a `Terminal` 1023-byte batches, and the last test checks that bad arguments exit with
 * usage code 64.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "book/SessionEntry.h"
#include "net/HostOutput.h"
#include "term/ScreenDump.h"
#include "term/Terminal.h"

namespace {

struct ReplayRun {
    int exitCode;
    QByteArray out;
    QString err;
};

ReplayRun replay(const QStringList& args, const QByteArray& stdinBytes = {}) {
    const auto r = orv::test::runOrvantaCli(args, stdinBytes);
    // A code of -1 from `runOrvantaCli` means the program did not finish, so the result carries
    // that text instead of the output.
    if (r.code == -1) return {-1, {}, "did not finish"};
    return {r.code, r.out, QString::fromUtf8(r.err)};
}

class Replay : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Uses `EXPECT_TRUE` rather than `ASSERT_TRUE`, because gtest's `ASSERT` macros only work in
    // functions returning void.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // In a dump each empty row is a bare newline, so 24 rows with two written rows end in
    // `blankRows(22)`.
    static QByteArray blankRows(int n) { return QByteArray(n, '\n'); }
};

TEST_F(Replay, DumpsTheScreenEscapedWithTheCursor) {
    const QString in = file("in", "hello\r\nwor\\ld\r\n");
    const ReplayRun r = replay({"--replay", in});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The two CRLFs leave the cursor at row 3, column 1; the backslash in "wor\ld" shows up
    // doubled.
    const QByteArray want = "hello\nwor\\\\ld\n" + blankRows(22) + "cursor: 3,1\n";
    EXPECT_EQ(r.out, want);
    // Standard input works the same; a pending wrap shows as column 81.
    const ReplayRun s = replay({"--replay", "-", "--dump-screen"}, QByteArray(80, 'x'));
    EXPECT_TRUE(s.out.endsWith("\ncursor: 1,81\n")) << s.out.toStdString();
}

TEST_F(Replay, OutputsFollowInFixedOrderAndRepliesGoToTheirFile) {
    // The three bytes after "ab" never reach the screen; they produce the answer checked below.
    const QString in = file("in", "ab\xff\xfd\x18\r\nc");
    const QString replies = dir.filePath("replies");
    const ReplayRun r = replay({"--dump-history", "--replay", in, "--rows", "24", "--scrollback",
                                "24", "--dump-attributes", "--dump-screen", "--replies", replies});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray screen = "ab\nc\n" + blankRows(22) + "cursor: 2,2\n";
    // Two hex digits per cell, so each 80-column row is 160 characters; only the cells holding a,
    // b and c carry "70".
    QByteArray attrs =
        "7070" + QByteArray(78 * 2, '0') + "\n" + "70" + QByteArray(79 * 2, '0') + "\n";
    for (int i = 0; i < 22; ++i) attrs += QByteArray(160, '0') + "\n";
    const QByteArray history = "ab\nc\n" + blankRows(22);
    // `--dump-history` comes first on the command line, yet the output is still screen, then
    // attributes, then history.
    EXPECT_EQ(r.out, screen + attrs + history);
    QFile f(replies);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xff\xfb\x18"));
}

TEST_F(Replay, OptionsShapeTheTerminal) {
    // The literal is split so that `\xff` and `\x1b` do not swallow the letters after them as more
    // hex digits.
    const QString in = file("in",
                            "a\xff"
                            "b\x1b"
                            "c");
    const ReplayRun r = replay({"--replay", in, "--rlogin", "--term", "1", "--columns", "132",
                                "--rows", "30", "--dump-attributes"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    EXPECT_EQ(lines.size(), 31);  // 30 rows and the empty rest after the last newline
    // 132 columns at two hex digits per cell give 264 characters.
    EXPECT_EQ(lines[0].size(), 264);

    // With cp1252 the FF byte is dumped as stored, and the ESC does not appear before c.
    const ReplayRun s = replay({"--replay", in, "--rlogin", "--term", "1", "--charset", "cp1252"});
    EXPECT_TRUE(
        s.out.startsWith("a\xff"
                         "bc\n"))
        << s.out.toStdString();
}

// UTF-8 (the default without an OEM font) dumps the characters as UTF-8; a single-byte set dumps
// the stored bytes.
TEST_F(Replay, DumpFollowsTheCharacterSet) {
    const QString in = file("in", "caf\xc3\xa9 \xe4\xb8\xad\xff\r\n");
    const struct {
        QStringList options;
        QByteArray row;
    } cases[] = {
        {{"--rlogin"}, "caf\xc3\xa9 \xe4\xb8\xad\xef\xbf\xbd\n"},
        {{"--charset", "UTF-8", "--rlogin"}, "caf\xc3\xa9 \xe4\xb8\xad\xef\xbf\xbd\n"},
        {{"--charset", "koi8-r", "--rlogin"}, "caf\xc3\xa9 \xe4\xb8\xad\xff\n"},
    };
    for (const auto& c : cases) {
        const ReplayRun r = replay(QStringList{"--replay", in} + c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(c.row))
            << c.options.join(' ').toStdString() << ": " << r.out.toStdString();
    }
}

TEST_F(Replay, WorkingEntryComesFromTheDataFolder) {
    // The entry is saved as "Wide.TEL" and the program is asked for "wide", and it still finds the
    // file.
    orv::book::SessionEntry e;
    e.wide_columns = 1;
    e.autowrap = 0;
    const auto image = orv::book::serialize(e);
    file("Wide.TEL",
         QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size())));
    const QString in = file("in", QByteArray(140, 'y'));
    const ReplayRun r = replay({"--replay", in, "--home", dir.path(), "--entry", "wide"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With autowrap off, the 140 y's fill 132 columns, the last 8 go nowhere, and the cursor sits
    // at column 133.
    EXPECT_TRUE(r.out.startsWith(QByteArray(132, 'y') + "\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("cursor: 1,133\n")) << r.out.toStdString();

    const ReplayRun missing = replay({"--replay", in, "--home", dir.path(), "--entry", "nosuch"});
    // An unknown entry is a usage error, and the message names it.
    EXPECT_EQ(missing.exitCode, 64);
    EXPECT_TRUE(missing.err.contains("nosuch")) << missing.err.toStdString();
}

// A replay reads its input in blocks; the screen and the replies are those of the terminal fed the
// whole input in receive-pump batches (1023 bytes), from a file and from standard input alike.
// Cursor reports and sequences lie across the block and batch edges.
TEST_F(Replay, LongInputGivesTheScreenAndRepliesOfPumpBatches) {
    QByteArray input;
    // Each line sets the cursor position and a colour, so screen contents depend on every sequence
    // being parsed; every 97th line also asks for a cursor report with `ESC[6n`.
    for (int i = 0; input.size() < 300000; ++i) {
        input += "line " + QByteArray::number(i) + " \x1b[" + QByteArray::number(i % 24 + 1) + ";" +
                 QByteArray::number(i % 70 + 1) + "H\x1b[1;3" + QByteArray::number(i % 8) +
                 "mtext\x1b[0m\r\n";
        if (i % 97 == 0) input += "\x1b[6n";
    }
    // Each request is inserted two bytes before the given offset, so the four-byte sequence
    // straddles that offset.
    for (int edge : {65472, 2 * 65472, 1023 * 70}) input.insert(edge - 2, "\x1b[6n");

    orv::book::SessionEntry entry;
    orv::net::RecordingHostOutput sent;
    orv::term::Terminal terminal(entry, sent, 1000);
    terminal.setNetworkSession(true);
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.constData());
    // Slices of 1023 bytes; `std::min` trims the final slice to the bytes left over.
    for (qsizetype at = 0; at < input.size(); at += 1023)
        terminal.feed(std::span(bytes + at,
                                static_cast<size_t>(std::min<qsizetype>(1023, input.size() - at))));
    const QByteArray wantScreen =
        QByteArray::fromStdString(orv::term::dumpScreen(terminal.screen()));
    const QByteArray wantReplies(reinterpret_cast<const char*>(sent.all.data()),
                                 static_cast<qsizetype>(sent.all.size()));
    // Every cursor report ends in 'R', so this guards against a reference with no replies to
    // compare.
    ASSERT_GT(wantReplies.count("R"), 3000 / 97);

    const QString in = file("in", input);
    const QString replies = dir.filePath("replies");
    for (const QString& source : {in, QString("-")}) {
        // The replies file is removed before each run, so the file left by the file run cannot
        // satisfy the standard-input run.
        QFile::remove(replies);
        const ReplayRun r = replay({"--replay", source, "--replies", replies},
                                   source == "-" ? input : QByteArray());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, wantScreen) << source.toStdString();
        QFile f(replies);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), wantReplies) << source.toStdString();
    }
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
        {{"--replay", in, "--charset", "latin-9"}, "is not utf-8, cp437, cp1252"},
        {{"--replay", in, "--bogus"}, "--bogus"},
        {{"--replay", dir.filePath("absent")}, "absent"},
        {{"--replay", dir.path()}, "cannot read"},  // a folder is not read as an empty file
        {{"--replay", in, "--replies", dir.filePath("no/such/dir/r")}, "--replies"},
    };
    for (const auto& c : cases) {
        const ReplayRun r = replay(c.args);
        // Every case must exit with 64 and name the offending option, value or path in its
        // message.
        EXPECT_EQ(r.exitCode, 64) << c.named;
        EXPECT_TRUE(r.err.contains(c.named)) << c.named << ": " << r.err.toStdString();
    }
}

}  // namespace
