// The printing and conversion commands in the window: jobs printed into a PDF and read back with
// pdftotext, the messages of failures and of Cancel, printer-controller mode against a real
// telnetd shell, and the conversion batch.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <chrono>
#include <functional>
#include <thread>

#include "GuiFixture.h"
#include "Peers.h"
#include "gui/print/ConvertCommands.h"
#include "gui/print/PrintCommands.h"
#include "gui/print/PrintProgressDialog.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "session/PrinterChoice.h"
#include "session/TextPrinter.h"

using namespace orv::gui;
using namespace orv::gui::test;
using Result = orv::session::TextPrinter::Result;

namespace {

// Runs pdftotext with -layout so each row keeps its spacing. A positive page number limits the
// output to that one page through -f and -l, and 0 reads the whole file. Form feeds between pages
// are removed. A timeout or a nonzero exit gives a marker string that no expected row equals, so
// the test fails on its comparison instead of stopping.
QString pdfText(const QString& pdf, int page = 0) {
    QProcess p;
    QStringList args{"-layout"};
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    p.start("pdftotext", args << pdf << "-");
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return "<pdftotext failed>";
    return QString::fromUtf8(p.readAllStandardOutput()).remove('\f');
}

// Returns the value of one pdfinfo field by cutting the field name and one more character off the
// matching line and trimming the rest. For example, "Title:" on the line "Title:     Buffer" gives
// "Buffer". If the field is absent or pdfinfo does not run, the result is an empty string.
QString pdfInfo(const QString& pdf, const char* field) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(30000);
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith(field))
            return QString::fromUtf8(line.mid(qstrlen(field) + 1)).trimmed();
    return {};
}

// Makes pdftotext output comparable. Blank and whitespace-only lines are dropped and each kept
// line is trimmed, so layout padding and page gaps do not change the list of rows.
QStringList rowsOf(const QString& text) {
    QStringList rows;
    for (const QString& r : text.split('\n', Qt::SkipEmptyParts))
        if (!r.trimmed().isEmpty()) rows << r.trimmed();
    return rows;
}

// Hands the bytes to the terminal as if the host had sent them, so screen content can be set up
// with or without a connection.
void feed(MainWindow& w, const QByteArray& bytes) {
    w.session().terminal().receive(
        {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size())});
}

// Looks through every line the screen holds, each cut to its stored length, for the UTF-8 bytes of
// text as a substring. Text that wraps across two held lines is not found.
bool hasRow(orv::session::Session& session, const QString& text) {
    const auto& m = session.terminal().screen();
    for (int i = 0; i < m.heldLines(); ++i) {
        const auto& line = m.line(m.heldSlot(i));
        if (QByteArray(reinterpret_cast<const char*>(line.text.data()), line.length)
                .contains(text.toUtf8()))
            return true;
    }
    return false;
}

// command -v exits with 0 only when pdftotext is found on the PATH.
bool havePdfTools() {
    return QProcess::execute("sh", {"-c", "command -v pdftotext >/dev/null"}) == 0;
}

class PrintMenuTest : public GuiTest {
  protected:
    // The base setup runs first so the fixture is complete even for a skipped test. Without
    // pdftotext every test of this fixture is skipped instead of failing on the marker string.
    void SetUp() override {
        GuiTest::SetUp();
        if (!havePdfTools()) GTEST_SKIP() << "pdftotext missing (install poppler-utils)";
    }
    // Points the window's print commands at a PDF file instead of a printer, so each job ends in a
    // file the test can read back. It returns the window's own PrintCommands so a test can connect
    // to its signals.
    PrintCommands& printTo(MainWindow& w, const QString& pdf) {
        w.printCommands()->setChoice(orv::session::PrinterChoice::pdf(pdf));
        return *w.printCommands();
    }
};

}  // namespace

// A hundred rows fill more than one page, so page 1 must begin with the first row while the whole
// file still holds the last one. The selection is then printed into the same file.
TEST_F(PrintMenuTest, BufferAndSelectionPrintTheirRows) {
    MainWindow& w = start();
    QByteArray text;
    for (int i = 1; i <= 100; ++i) text += "buffer line " + QByteArray::number(i) + "\r\n";
    feed(w, text);
    const QString pdf = dir_.filePath("buffer.pdf");
    printTo(w, pdf);

    w.command(cmd::CopyPrinter);  // no selection: nothing is printed
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(messages.empty());

    w.command(cmd::PrintBuffer);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(pdfInfo(pdf, "Title:"), "Buffer");
    const QStringList first = rowsOf(pdfText(pdf, 1));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.front(), "buffer line 1");
    const QStringList all = rowsOf(pdfText(pdf));
    EXPECT_TRUE(all.contains("buffer line 100"));
    EXPECT_TRUE(messages.empty());

    // The first job's file is removed so that its existence below can only come from the selection
    // job.
    QFile::remove(pdf);
    w.command(cmd::SelectAll);
    w.command(cmd::CopyPrinter);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(pdfInfo(pdf, "Title:"), "Buffer");
    // SelectAll covers all hundred rows, so a row from the middle must be in the printed
    // selection, which keeps the title Buffer.
    EXPECT_TRUE(rowsOf(pdfText(pdf)).contains("buffer line 57"));
}

// The log has two CRLF lines, then a form feed, then one LF-only line. The form feed starts page
// 2, and both kinds of line end give clean rows: two rows on page 1 and one on page 2.
TEST_F(PrintMenuTest, LogfileIsPrintedByTheFileRules) {
    MainWindow& w = start();
    const QString log = dir_.filePath("session.log");
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first\r\nsecond\r\n\fnext page\n");
    }
    const QString pdf = dir_.filePath("log.pdf");
    printTo(w, pdf);
    // The chooser may take a moment to become the modal window: look for it until it is there.
    // The chooser itself is tested on its own; here the chosen file is printed.
    w.printCommands()->printFile(log);
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(pdfInfo(pdf, "Title:"), "Logfile");
    EXPECT_EQ(pdfInfo(pdf, "Pages:"), "2");
    EXPECT_EQ(rowsOf(pdfText(pdf, 1)), (QStringList{"first", "second"}));
    EXPECT_EQ(rowsOf(pdfText(pdf, 2)), (QStringList{"next page"}));
}

// The printer gets characters: the screen of a UTF-8 entry as its characters, a CP437 log's line
// drawing as lines.
TEST_F(PrintMenuTest, ScreenAndLogPrintInTheEntrysCharacterSet) {
    MainWindow& w = start();  // the default entry speaks UTF-8
    ASSERT_EQ(orv::book::entryCharset(w.workingEntry()), orv::book::Charset::Utf8);
    // The row is written as raw UTF-8 bytes. The print has to turn them back into the characters
    // compared below, so printing the bytes one by one would fail the check.
    feed(w, "caf\xc3\xa9 \xc2\xb1 \xe2\x94\x80\xe2\x94\x80\r\n");
    const QString pdf = dir_.filePath("utf8.pdf");
    printTo(w, pdf);
    w.command(cmd::PrintBuffer);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(rowsOf(pdfText(pdf)).value(0), QString::fromUtf8("caf\u00e9 \u00b1 \u2500\u2500"));

    const QString log = dir_.filePath("bbs.log");
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xc9\xcd\xbb \x82\r\n");
    }
    const QString logPdf = dir_.filePath("log.pdf");
    // The log is printed through TextPrinter with its own printer from openPrinter, so the file
    // charset can be set directly instead of coming from the window's entry.
    std::unique_ptr<QPrinter> printer =
        orv::session::openPrinter(orv::session::PrinterChoice::pdf(logPdf), nullptr);
    ASSERT_TRUE(printer);
    orv::session::TextPrinter textPrinter(*printer);
    // With Cp437 set, the log's bytes are read as the characters compared below, both the
    // line-drawing ones and the accented letter.
    textPrinter.setFileCharset(orv::book::Charset::Cp437);
    ASSERT_EQ(textPrinter.printFile("Logfile", log), Result::Printed);
    EXPECT_EQ(rowsOf(pdfText(logPdf)).value(0), QString::fromUtf8("\u2554\u2550\u2557 \u00e9"));
}

// A named printer that does not exist gives two messages in a fixed order. Then a thousand-row
// buffer keeps the job running long enough for Cancel to reach it.
TEST_F(PrintMenuTest, FailuresAndCancelAreReported) {
    MainWindow& w = start();
    feed(w, "some text\r\n");
    w.printCommands()->setChoice(orv::session::PrinterChoice::named("no-such-printer"));
    w.command(cmd::PrintBuffer);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "No printer found");
    EXPECT_EQ(messages[1].text, "Failed to print");
    EXPECT_EQ(messages[1].caption, "Message");

    // Cancel in the Print window stops the job at its next check.
    messages.clear();
    QByteArray many;
    for (int i = 0; i < 1000; ++i) many += "row\r\n";
    feed(w, many);
    PrintCommands& print = printTo(w, dir_.filePath("cancel.pdf"));
    // Stays empty unless jobFinished is emitted, so the comparison below also proves that the
    // signal came.
    std::optional<Result> result;
    QObject::connect(&print, &PrintCommands::jobFinished, [&](Result r) { result = r; });
    // A zero-delay timer fires at the next processing of events. The command below blocks until
    // its job ends, so that processing happens inside the running job, while the progress dialog
    // exists.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(print.progressDialog(), nullptr);
        EXPECT_EQ(print.progressDialog()->windowTitle(), "Print");
        // Modal to the main window only, which keeps painting behind it.
        EXPECT_EQ(print.progressDialog()->windowModality(), Qt::WindowModal);
        print.progressDialog()->cancel();
    });
    w.command(cmd::PrintBuffer);
    EXPECT_EQ(result, Result::Cancelled);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "User cancelled printing");
    // A cancelled job gives exactly one message, and that message beeps.
    EXPECT_TRUE(messages[0].beep);
    // After the job the dialog is gone and the commands are no longer busy, so another job could
    // start.
    EXPECT_EQ(print.progressDialog(), nullptr);
    EXPECT_FALSE(print.busy());
}

// The thousand rows keep the job running. A line the loopback host sends meanwhile would show on
// the screen if the job's event processing read the connection.
TEST_F(PrintMenuTest, HostDataDuringAJobIsShownAfterIt) {
    LoopbackHost host;
    MainWindow& w = startConnected(host.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.connected(); }, 5000));
    QByteArray many;
    for (int i = 0; i < 1000; ++i) many += "row\r\n";
    feed(w, many);
    PrintCommands& print = printTo(w, dir_.filePath("held.pdf"));

    // While the job runs the host sends a line; the job's pumping of events does not read it.
    bool shownDuringJob = true;
    int turns = 0;
    // Queues itself again on zero-delay timers so that it runs twenty times inside the job's event
    // processing before looking at the screen. It then cancels so that the command returns.
    std::function<void()> check = [&] {
        // A few more turns of the job's event pumping, then look.
        if (++turns < 20) {
            QTimer::singleShot(0, check);
            return;
        }
        shownDuringJob = hasRow(w.session(), "sent while printing");
        print.progressDialog()->cancel();
    };
    QTimer::singleShot(0, [&] {
        ASSERT_NE(print.progressDialog(), nullptr);
        host.send("sent while printing\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // across loopback
        check();
    });
    w.command(cmd::PrintBuffer);
    EXPECT_FALSE(shownDuringJob);
    EXPECT_TRUE(sawMessage("User cancelled printing"));
    // Once the job has ended, the held line has to appear within five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasRow(w.session(), "sent while printing"); }, 5000));
    w.session().disconnect();
}

// Uses the plain fixture, so this test runs even where pdftotext is missing.
TEST_F(GuiTest, PrintItemsNeedNoSessionAndCopyPrinterFollowsTheSelection) {
    // These six items stay enabled whether a session is online or not; the loops below check them
    // in both states.
    const int kAlways[] = {cmd::PrintSetup,       cmd::PrintBuffer, cmd::PrintLogfile,
                           cmd::PrintTransparent, cmd::UnixToDos,   cmd::DosToUnix};
    LoopbackHost host;
    MainWindow& w = startConnected(host.port());
    for (int id : kAlways) EXPECT_TRUE(w.menu().action(id)->isEnabled()) << "online " << id;
    EXPECT_FALSE(w.menu().action(cmd::CopyPrinter)->isEnabled()) << "no selection";
    feed(w, "some text\r\n");
    w.command(cmd::SelectAll);
    EXPECT_TRUE(w.menu().action(cmd::CopyPrinter)->isEnabled());

    w.session().disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.session().online(); }, 5000));
    for (int id : kAlways) EXPECT_TRUE(w.menu().action(id)->isEnabled()) << "offline " << id;
    // Disconnecting keeps the selection made while online, so Copy Printer stays enabled.
    EXPECT_TRUE(w.menu().action(cmd::CopyPrinter)->isEnabled()) << "the selection is kept";
}

// The shell's printf sends ESC [5i and ESC [4i around the text. With the item checked, the text
// between them goes to one PDF job and never to the screen.
TEST_F(PrintMenuTest, PrinterControllerTextGoesToTheJobNotTheScreen) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    MainWindow& w = startConnected(peer.port());
    // The shell prompt on the screen means the login is over and typed commands will run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRow(w.session(), "$ "); }, 10000));
    const QString pdf = dir_.filePath("transparent.pdf");
    PrintCommands& print = printTo(w, pdf);
    int jobs = 0;
    // Counts finished jobs and requires each one to have printed. The count shows that the
    // bracketed text made exactly one job.
    QObject::connect(&print, &PrintCommands::jobFinished, [&](Result r) {
        EXPECT_EQ(r, Result::Printed);
        ++jobs;
    });

    QAction* transparent = w.menu().action(cmd::PrintTransparent);
    transparent->trigger();
    ASSERT_TRUE(transparent->isChecked());
    // The quotes keep the typed command's echo from holding the printed words.
    QTest::keyClicks(
        w.view(), "printf '\\033[5iprinted''words\\r\\nsecond''line\\033[4i'; echo done''marker");
    QTest::keyClick(w.view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs == 1; }, 10000));
    // Waiting for the marker as well as for the job means the output after the closing sequence
    // has reached the screen before the screen is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRow(w.session(), "donemarker"); }, 10000));
    EXPECT_EQ(rowsOf(pdfText(pdf)), (QStringList{"printedwords", "secondline"}));
    EXPECT_FALSE(hasRow(w.session(), "printedwords"));
    EXPECT_EQ(print.controller().pendingJobs(), 0u);  // the spool file is gone
    // No spool file matching the pattern may be left in the temp directory after the job.
    EXPECT_TRUE(QDir::temp().entryList({"orvanta-print-*"}).isEmpty());

    // With the check mark off the text is shown.
    transparent->trigger();
    ASSERT_FALSE(transparent->isChecked());
    // With the item off, the same sequences reach the terminal and the text is shown. The job
    // count staying at one proves that no second job was made.
    QTest::keyClicks(w.view(), "printf '\\033[5ishown''words\\033[4i\\n'");
    QTest::keyClick(w.view(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasRow(w.session(), "shownwords"); }, 10000));
    EXPECT_EQ(jobs, 1);
    w.session().disconnect();
}

// UnixToDos refuses b because it already ends in .dos, which gives two messages. The batch stops
// there: a was converted to a.dos before the refusal, and c is never reached.
TEST_F(GuiTest, ConversionBatchStopsAtTheRefusedFile) {
    MainWindow& w = start();
    const QString a = dir_.filePath("a.txt"), b = dir_.filePath("b.dos"),
                  c = dir_.filePath("c.txt");
    for (const QString& name : {a, b, c}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file has LF line ends and no final newline.
        f.write("x\ny");
    }
    EXPECT_FALSE(convertBatch(&w, {a, b, c}, orv::output::LineEnds::UnixToDos));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "File is of wrong type");
    EXPECT_EQ(messages[1].text, "Translation error");
    EXPECT_TRUE(QFile::exists(dir_.filePath("a.dos")));
    EXPECT_FALSE(QFile::exists(dir_.filePath("c.dos")));

    messages.clear();
    // The other direction accepts the .dos file and reports success with a single message.
    EXPECT_TRUE(convertBatch(&w, {b}, orv::output::LineEnds::DosToUnix));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Coversion complete");
    messages.clear();
    // An empty list counts as a cancelled batch: it returns false and beeps.
    EXPECT_FALSE(convertBatch(&w, {}, orv::output::LineEnds::DosToUnix));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Conversion cancelled");
    EXPECT_TRUE(messages[0].beep);

    messages.clear();
    // A file that does not exist gives a translation error whose text goes on after a newline, and
    // no output file is created.
    EXPECT_FALSE(
        convertBatch(&w, {dir_.filePath("missing.txt")}, orv::output::LineEnds::UnixToDos));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith("Translation error\n"));
    EXPECT_FALSE(QFile::exists(dir_.filePath("missing.dos")));
}
