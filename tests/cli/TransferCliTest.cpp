// orvanta-cli's transfer steps before any connection: their usage errors, and the lines the
// transfer report writes.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <sstream>

#include "CliProcess.h"
#include "cli/TransferReport.h"

using orv::cli::TransferReport;
using orv::session::TransferFields;

namespace {

TEST(TransferCli, UsageErrorsExit64BeforeConnecting) {
    QTemporaryDir home;
    const QString h = home.path();
    struct Case {
        QStringList args;
        const char* err;
    };
    // Each case fails with exit 64 and exactly the expected error line. The cases are an unknown
    // protocol, an unreadable send file, an empty name after a trailing comma, receiving without a
    // file name for protocols that send none, a file name given for ymodem, two files for ascii, a
    // folder as the receive file, and --download-dir with no value.
    const Case cases[] = {
        {{"--protocol", "zmodem2", "--receive"},
         "orvanta-cli: --protocol: \"zmodem2\" is not zmodem, xmodem, xmodem-crc, xmodem-1k, "
         "ymodem, ymodem-g, kermit or ascii\n"},
        {{"--send", "/nonexistent/file.bin"},
         "orvanta-cli: --send: cannot read \"/nonexistent/file.bin\"\n"},
        {{"--send", h + "/a.bin,"}, "orvanta-cli: --send: cannot read \"\"\n"},
        {{"--protocol", "XMODEM-1K", "--receive"},
         "orvanta-cli: --receive: xmodem-1k sends no file name: give the file to save to, "
         "--receive FILE\n"},
        {{"--protocol", "ascii", "--receive", "--expect", "x"},
         "orvanta-cli: --receive: ascii sends no file name: give the file to save to, "
         "--receive FILE\n"},
        {{"--protocol", "ymodem", "--receive", "out.bin"},
         "orvanta-cli: --receive out.bin: ymodem takes its file names from the host: give "
         "--receive alone (and --download-dir DIR)\n"},
        {{"--protocol", "ascii", "--send", h + "/a.bin," + h + "/a.bin"},
         ("orvanta-cli: --send " + h + "/a.bin," + h +
          "/a.bin: ascii sends one file: give --send FILE\n")
             .toUtf8()
             .constData()},
        {{"--protocol", "xmodem", "--receive", h},
         ("orvanta-cli: --receive: \"" + h + "\" is a folder, not a file\n").toUtf8().constData()},
        {{"--download-dir"}, "orvanta-cli: --download-dir: needs a value\n"},
    };
    {
        // The file is written in its own block so QFile closes and flushes it before any run reads
        // it. a.bin must exist so the --send cases fail only for the reason each one tests.
        QFile f(h + "/a.bin");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    for (const Case& c : cases) {
        // Port 9 on loopback: nothing may be connected to before the error.
        auto r = orv::test::runOrvantaCli(QStringList{"--home", h, "127.0.0.1", "9"} + c.args);
        EXPECT_EQ(r.code, 64) << c.args.join(' ').toStdString();
        // The whole of standard error is compared, so any extra line fails the case.
        EXPECT_EQ(r.err.toStdString(), c.err) << c.args.join(' ').toStdString();
    }
}

TransferFields fields(const char* name, const char* bytes, bool sized) {
    TransferFields f;
    f.fileName = name;
    f.byteCount = bytes;
    f.sizeKnown = sized;
    // The percent text is "42 %" only when the size is known and "?" otherwise. A progress line
    // without a known size leaves out both the percent and the time left.
    f.percentText = sized ? "42 %" : "?";
    f.rate = "1000";
    f.remaining = "00:00:07";
    f.elapsed = "00:00:03";
    f.status = "Receiving";
    f.error = "None";
    return f;
}

TEST(TransferCli, ReportLines) {
    // The local name given, "a.bin", is shown in place of the host's "A.BIN". With an empty local
    // name the host's name is used, and without a known size the percent and the time left are
    // dropped.
    EXPECT_EQ(TransferReport::progressLine(fields("A.BIN", "4200", true), "a.bin"),
              "a.bin  4200 bytes  42 %  1000 B/s  00:00:07 left");
    EXPECT_EQ(TransferReport::progressLine(fields("A.BIN", "4200", false), {}),
              "A.BIN  4200 bytes  1000 B/s");
    // A host's name never reaches the terminal as control bytes.
    EXPECT_EQ(TransferReport::progressLine(fields("X", "1", false), "e\x1b[2Jvil"),
              "e\\x1b[2Jvil  1 bytes  1000 B/s");

    TransferFields end = fields("A.BIN", "4200", true);
    end.status = "Transfer cancelled";
    end.error = "user cancelled";
    // finalLine gives the status alone when the error is "None", and "status: error" otherwise.
    EXPECT_EQ(TransferReport::finalLine(end), "Transfer cancelled: user cancelled");
    end.status = "Done";
    end.error = "None";
    EXPECT_EQ(TransferReport::finalLine(end), "Done");
    end.error = "Successful";
    EXPECT_EQ(TransferReport::finalLine(end), "Done: Successful");

    // On a terminal one line is rewritten; otherwise a line per file.
    std::ostringstream tty, log;
    // true marks a terminal. That report rewrites one line, while the other writes only the
    // finished files and the end.
    TransferReport onTty(tty, true), toLog(log, false);
    for (TransferReport* r : {&onTty, &toLog}) {
        r->update(fields("A.BIN", "100", true), "a.bin");
        r->update(fields("A.BIN", "200", true), "a.bin");
        r->fileDone("a.bin", 200, fields("A.BIN", "200", true));
        // end still carries status "Done" and error "Successful" from above, so both reports end
        // with "Done: Successful".
        end.ended = true;
        r->finished(end);
    }
    // On the terminal, each update starts with a CR and ends with ESC [K, which clears what a
    // longer earlier line left behind. fileDone first clears the progress line, then writes the
    // file's summary with its elapsed time.
    EXPECT_EQ(tty.str(),
              "\ra.bin  100 bytes  42 %  1000 B/s  00:00:07 left\x1b[K"
              "\ra.bin  200 bytes  42 %  1000 B/s  00:00:07 left\x1b[K"
              "\r\x1b[Ka.bin: 200 bytes, 1000 B/s, 00:00:03\nDone: Successful\n");
    // When not on a terminal, updates write nothing.
    EXPECT_EQ(log.str(), "a.bin: 200 bytes, 1000 B/s, 00:00:03\nDone: Successful\n");
}

}  // namespace
