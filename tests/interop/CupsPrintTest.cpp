// Printing through a real CUPS queue: a private cupsd with a cups-pdf queue, fed by orvanta-cli;
// the PDF the queue wrote is read back.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "CupsPeer.h"

TEST(CupsPrint, LogfileJobReachesTheQueue) {
    orv::test::CupsPeer cups;
    if (!cups.ok()) GTEST_SKIP() << cups.error();
    QTemporaryDir dir;
    QFile text(dir.filePath("log.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("first page text\r\n\fsecond page text\n");
    text.close();

    const auto r = orv::test::runOrvantaCli(
        {"--print-file", text.fileName(), "--printer", orv::test::CupsPeer::kQueue}, {}, 60000);
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const std::string pdf = cups.waitForPdf();
    ASSERT_FALSE(pdf.empty()) << "the queue wrote no PDF";

    const auto page = [&](int n) {
        QProcess p;
        p.start("pdftotext", {"-f", QString::number(n), "-l", QString::number(n),
                              QString::fromStdString(pdf), "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(page(1), "first page text");
    EXPECT_EQ(page(2), "second page text");
}
