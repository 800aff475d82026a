// orvanta-cli --convert and --print-file, run as a user runs them; printed PDFs are read back
// with pdftotext.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "CliProcess.h"
#include "QtWait.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The text of one page (0 = all) of a PDF, as pdftotext lays it out.
QString pdfText(const QString& pdf, int page = 0) {
    QProcess p;
    QStringList args{"-layout"};
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    p.start("pdftotext", args << pdf << "-");
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return "<pdftotext failed>";
    return QString::fromUtf8(p.readAllStandardOutput()).remove('\f');
}

int pdfPages(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(30000);
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

bool haveTool(const char* tool) {
    return QProcess::execute("sh", {"-c", QString("command -v %1 >/dev/null").arg(tool)}) == 0;
}

}  // namespace

TEST(ConvertCli, ConvertsInOrderAndStopsAtTheFirstRefusal) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.dos"), c = dir.filePath("c.txt");
    writeFile(a, "x\ny");
    writeFile(b, "already\r\n");
    writeFile(c, "c\n");
    auto r = orv::test::runOrvantaCli({"--convert", "unix-dos", a, b, c});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(readFile(dir.filePath("a.dos")), QByteArray("x\r\ny"));
    EXPECT_EQ(QString::fromUtf8(r.out), a + " -> " + dir.filePath("a.dos") + "\n");
    EXPECT_TRUE(r.err.contains(b.toUtf8() + ": File is of wrong type")) << r.err.constData();
    EXPECT_FALSE(QFile::exists(dir.filePath("c.dos")));  // after the refusal nothing more

    r = orv::test::runOrvantaCli({"--convert", "dos-unix", b, c});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(readFile(dir.filePath("b.unx")), QByteArray("already\n"));
    EXPECT_TRUE(r.out.endsWith("Coversion complete\n"));

    // A source that cannot be read is an error, not an empty output.
    r = orv::test::runOrvantaCli({"--convert", "unix-dos", dir.filePath("gone.txt")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Translation error")) << r.err.constData();
    EXPECT_FALSE(QFile::exists(dir.filePath("gone.dos")));

    EXPECT_EQ(orv::test::runOrvantaCli({"--convert", "unix-dos"}).code, 64);
    EXPECT_EQ(orv::test::runOrvantaCli({"--convert", "mac", a}).code, 64);
}

TEST(ConvertCli, LargeFileShowsProgressOnlyOnATerminal) {
    QTemporaryDir dir;
    const QString big = dir.filePath("big.txt");
    QByteArray line(99, 'u');
    line += '\n';
    writeFile(big, line.repeated(200 * 1024));  // 20 MB
    const QByteArray outputLine = (big + " -> " + dir.filePath("big.dos") + "\n").toUtf8();

    // Into pipes: the lines as always, nothing else.
    auto r = orv::test::runOrvantaCli({"--convert", "unix-dos", big});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(r.out, outputLine + "Coversion complete\n");
    EXPECT_EQ(r.err, QByteArray());
    EXPECT_EQ(QFileInfo(dir.filePath("big.dos")).size(), 200 * 1024 * 101);

    // On a terminal one line is rewritten with the percentage and erased before the result line.
    if (!haveTool("script")) GTEST_SKIP() << "script missing (install bsdutils)";
    QProcess p;
    orv::test::prepareCliProcess(p);
    p.start("script", {"-qec", QString("'%1' --convert unix-dos '%2'").arg(ORVANTA_CLI_PATH, big),
                       "/dev/null"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray shown = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << shown.constData();
    EXPECT_TRUE(shown.contains("\r" + big.toUtf8() + "  5 %\x1b[K")) << shown.constData();
    EXPECT_GE(shown.count(" %\x1b[K"), 10) << shown.constData();
    EXPECT_TRUE(shown.contains("\r\x1b[K" + outputLine.chopped(1))) << shown.constData();
}

TEST(ConvertCli, InterruptRemovesTheUnfinishedOutput) {
    QTemporaryDir dir;
    writeFile(dir.filePath("first.txt"), "one\n");
    // A pipe as the source keeps the conversion going for as long as the test wants.
    const QString fifo = dir.filePath("slow.txt");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QProcess p;
    orv::test::prepareCliProcess(p);
    p.start(ORVANTA_CLI_PATH, {"--convert", "unix-dos", dir.filePath("first.txt"), fifo});
    ASSERT_TRUE(p.waitForStarted());
    int writer = -1;
    ASSERT_TRUE(orv::test::spinUntil([&] {
        writer = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        return writer >= 0;
    })) << "the converter opens the pipe";
    ::fcntl(writer, F_SETFL, 0);
    const QByteArray chunk = QByteArray("data\n").repeated(64 * 1024);
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(::write(writer, chunk.constData(), chunk.size()), chunk.size());
    // Until it ends: an interrupt may come before the converter waits in its next read.
    for (int i = 0; i < 50 && !p.waitForFinished(200); ++i) ::kill(p.processId(), SIGINT);
    ::close(writer);
    ::signal(SIGPIPE, previous);
    ASSERT_EQ(p.state(), QProcess::NotRunning);
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "ended by the interrupt";
    EXPECT_EQ(p.readAllStandardOutput(),
              (dir.filePath("first.txt") + " -> " + dir.filePath("first.dos") + "\n").toUtf8());
    EXPECT_TRUE(p.readAllStandardError().contains("Conversion cancelled"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System),
              (QStringList{"first.dos", "first.txt", "slow.txt"}));
}

TEST(PrintCli, LogfileRulesReachThePdf) {
    if (!haveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing (install poppler-utils)";
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 1; i <= 300; ++i) text += "row " + QByteArray::number(i) + "\r\n";
    text += "\f" + QByteArray(300, 'w') + "\nabc\fsame page\n";
    writeFile(dir.filePath("log.txt"), text);
    const QString pdf = dir.filePath("out.pdf");
    auto r = orv::test::runOrvantaCli({"--print-file", dir.filePath("log.txt"), "--pdf", pdf});
    ASSERT_EQ(r.code, 0) << r.err.constData();

    // Pages of L + 1 rows: page 1 holds rows 1..L+1 and page 2 starts with the next.
    const QString first = pdfText(pdf, 1);
    const QStringList rows = first.split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(rows.size(), 10);
    const int perPage = rows.size();
    EXPECT_EQ(rows.front().trimmed(), "row 1");
    EXPECT_EQ(rows.back().trimmed(), "row " + QString::number(perPage));
    EXPECT_TRUE(pdfText(pdf, 2).trimmed().startsWith("row " + QString::number(perPage + 1)));
    EXPECT_FALSE(first.contains('\r'));
    // The FF line starts a page: its last page holds the long line (256 + 44) and "abc" FF.
    const int pages = pdfPages(pdf);
    const QStringList last = pdfText(pdf, pages).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(last.size(), 4) << pdfText(pdf, pages).toStdString();
    // The 256-character row runs off the page's right edge; what shows is all w.
    EXPECT_EQ(last[0].trimmed(), QString(last[0].trimmed().size(), 'w'));
    EXPECT_EQ(last[1].trimmed(), QString(44, 'w'));
    EXPECT_EQ(last[2].trimmed(), "abc");
    EXPECT_EQ(last[3].trimmed(), "same page");
    EXPECT_EQ(pages, (300 + perPage - 1) / perPage + 1);
}

TEST(PrintCli, FailuresAreReported) {
    QTemporaryDir dir;
    writeFile(dir.filePath("a.txt"), "a\n");
    auto r = orv::test::runOrvantaCli(
        {"--print-file", dir.filePath("a.txt"), "--printer", "no-such-queue"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("No printer found\n")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("Failed to print\n"));
    r = orv::test::runOrvantaCli(
        {"--print-file", dir.filePath("missing.txt"), "--pdf", dir.filePath("m.pdf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Failed to print")) << r.err.constData();
}
