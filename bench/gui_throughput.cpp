// Whole-program figures of the desktop client, against a local telnetd with a shell:
//   - the time until the shell prompt is on the screen after `cat` of a 50 MB text file, in the
//     window (offscreen) and, on the same server and file, in orvanta-cli;
//   - the start-up time to the main window's first paint (splash skipped), in a fresh process;
//   - the resident memory with 3000 lines of scrollback held and drawn.
// Targets: window <= 1.5 x the CLI's time; start-up < 300 ms; memory < 60 MB.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "Peers.h"
#include "book/SessionEntry.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/MainWindow.h"
#include "gui/window/StartupOptions.h"
#include "session/DataFolder.h"
#include "session/Session.h"

using namespace orv;

namespace {

// The shell joins DO and the empty quotes into DONE when it runs echo, so only the command's
// output yields a line that is exactly DONE; the trailing CR is the Enter key.
constexpr const char* kCommand =
    "cat big.txt; echo DO\"\"NE\r";  // the echo of the command never shows DONE

// CLOCK_MONOTONIC is the same clock in every process, so the value the parent puts in
// ORVANTA_BENCH_T0 can be subtracted from one read in the child.
int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// VmRSS is reported in kB; stol skips the spaces after the colon. Returns -1 when the line is
// missing.
long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// slotOfRow maps a screen row to its slot in the model's line store; only the first length
// characters are text, and a negative length gives an empty string.
std::string rowText(const term::ScreenModel& m, int row) {
    const term::ScreenLine& l = m.line(m.slotOfRow(row));
    return std::string(l.text.begin(), l.text.begin() + std::max<int>(0, l.length));
}

// The prompt after the DONE line is on the live screen.
bool finished(const term::ScreenModel& m) {
    // Starts at 1 so row - 1 is valid: needs a line that is exactly DONE directly above one that
    // starts with the prompt.
    for (int row = 1; row < m.rows(); ++row)
        if (rowText(m, row - 1) == "DONE" && rowText(m, row).rfind("$ ", 0) == 0) return true;
    return false;
}

// Looks only at the cursor's row, where the prompt sits when the shell waits for input.
bool promptShown(const term::ScreenModel& m) { return rowText(m, m.cursorRow).rfind("$ ", 0) == 0; }

// Returns the last line written.
std::string writeBigFile(const std::string& path, std::size_t bytes) {
    // Writes whole lines until at least bytes have been written, so the file can be longer by up
    // to one line; pop_back drops the newline from the returned line.
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (std::size_t n = 0, i = 0; n < bytes; ++i) {
        line = "line " + std::to_string(i) +
               ": the quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJ\n";
        out << line;
        n += line.size();
    }
    line.pop_back();
    return line;
}

// Child mode: the real main window, timed from before the process was started to its first paint.
int startupChild(int& argc, char** argv) {
    const int64_t t0 = std::stoll(qgetenv("ORVANTA_BENCH_T0").toStdString());
    QApplication app(argc, argv);
    // On the first paint of any widget, prints the milliseconds since t0 for the parent to read,
    // ends the event loop and removes itself, so later paints print nothing.
    struct FirstPaint : QObject {
        int64_t t0;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && o->isWidgetType()) {
                std::printf("%.1f\n", double(monotonicNs() - t0) / 1e6);
                std::fflush(stdout);
                QCoreApplication::exit(0);
                qApp->removeEventFilter(this);
            }
            return false;
        }
    } filter;
    filter.t0 = t0;
    // Installed on the application before the window exists, so the window's first paint cannot be
    // missed.
    app.installEventFilter(&filter);
    // The real start-up: data folder ($ORVANTA_HOME), settings, default entry, key map.
    QString error;
    const auto location = session::openDataLocation({}, &error);
    // Exits with nothing printed, which the parent reads as 0.
    if (!location) return 1;
    gui::MainWindow window(gui::StartupOptions::parse({}), *location);
    window.show();
    return app.exec();
}

double startupMs(const QString& self) {
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVANTA_NO_SPLASH", "1");
    env.insert("ORVANTA_HOME", home.path());
    env.insert("ORVANTA_BENCH_T0", QString::number(monotonicNs()));
    p.setProcessEnvironment(env);
    p.start(self, {"--startup-child"});
    p.waitForFinished(30000);
    return p.readAllStandardOutput().trimmed().toDouble();
}

// A session of 3000 lines of scrollback, full and drawn, in a view like the window's.
long memoryKbWithFullScrollback() {
    // Memory is read in this process, after the earlier runs, so the figure includes whatever they
    // left resident.
    QTemporaryDir dir;
    book::SessionEntry entry;
    session::SessionConfig config;
    config.dataFolder = dir.path().toStdString();
    config.scrollback = 3000;
    session::Session s(entry, config);
    QString error;
    const auto location = session::openDataLocation(dir.path(), &error);
    // The main window is shown too, so its widgets count toward the resident size along with the
    // view.
    gui::MainWindow window(gui::StartupOptions::parse({}), *location);
    window.show();
    gui::TerminalView view(s);
    view.resize(view.sizeForTerminal());
    view.show();
    // 3200 lines, 200 more than the scrollback of 3000, so the ring is full when memory is read.
    for (int i = 0; i < 3200; ++i) {
        const std::string line =
            "scrollback line " + std::to_string(i) +
            " the quick brown fox jumps over the lazy dog 0123456789 abcdefghij\r\n";
        s.terminal().feed(std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    }
    // flushRepaint and processEvents get the screen painted; scrolling to the top then draws the
    // oldest held lines too.
    view.flushRepaint();
    QCoreApplication::processEvents();
    view.verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    return residentKb();
}

double guiSeconds(int port) {
    QTemporaryDir dir;
    book::SessionEntry entry;
    book::setText(entry.host_address, "127.0.0.1");
    book::setText(entry.entry_name, "bench");
    entry.port = port;
    session::SessionConfig config;
    config.dataFolder = dir.path().toStdString();
    session::Session s(entry, config);
    gui::TerminalView view(s);
    view.resize(view.sizeForTerminal());
    view.show();

    // The longest stretch without a paint while the output floods in: how frozen the window looks.
    struct PaintGaps : QObject {
        QElapsedTimer clock;
        // last starts at -1, so the first counted paint only sets the baseline for the gap
        // measurement.
        qint64 last = -1, longest = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // Paints are counted only after the command is typed, when gaps.clock starts, so
            // connecting and login do not add gaps.
            if (e->type() == QEvent::Paint && clock.isValid()) {
                const qint64 now = clock.elapsed();
                if (last >= 0) longest = std::max(longest, now - last);
                last = now;
            }
            return false;
        }
    } gaps;
    // Installed on the viewport, the widget that receives the view's paint events.
    view.viewport()->installEventFilter(&gaps);

    const term::ScreenModel& m = s.terminal().screen();
    QEventLoop loop;
    QElapsedTimer clock;
    bool typed = false;
    double seconds = -1;
    // Runs on every received batch: the first time a prompt is at the cursor, it types the command
    // once (typed guards it); after that it stops the clock as soon as DONE and the prompt below
    // it are on screen.
    QObject::connect(&s, &session::Session::received, &loop, [&] {
        if (!typed && promptShown(m)) {
            typed = true;
            gaps.clock.start();
            s.sendTyped(
                std::span(reinterpret_cast<const uint8_t*>(kCommand), std::strlen(kCommand)));
        } else if (typed && finished(m)) {
            seconds = double(clock.nsecsElapsed()) / 1e9;
            // Printed so it can be compared with the file's last line that main prints: the two
            // match when the whole file reached the screen.
            for (int row = 1; row < m.rows(); ++row)
                if (rowText(m, row) == "DONE")
                    std::printf("  the window's line before DONE: %s\n",
                                rowText(m, row - 1).c_str());
            loop.quit();
        }
    });
    // A closed session, a failed connection or the 300 s timer also end the wait, leaving seconds
    // at -1, which main treats as a failure.
    QObject::connect(&s, &session::Session::closed, &loop, &QEventLoop::quit);
    QObject::connect(&s, &session::Session::connectFailed, &loop, &QEventLoop::quit);
    QTimer::singleShot(300'000, &loop, &QEventLoop::quit);
    clock.start();  // like the CLI's figure: connecting, the prompt, then the command
    s.start();
    loop.exec();
    std::printf("  window paints during the run: %d (%.0f per second)\n", view.paintCount(),
                seconds > 0 ? view.paintCount() / seconds : 0.0);
    std::printf("  longest time between two paints during the output: %lld ms\n",
                static_cast<long long>(gaps.longest));
    s.disconnect();
    return seconds;
}

// Same server, file and command as the window run; the CLI's output goes to the null device, and
// its stdin is closed. A timeout or a non-zero exit gives -1.
double cliSeconds(int port) {
    QTemporaryDir home;
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(ORVANTA_CLI_PATH,
            {"127.0.0.1", QString::number(port), "--home", home.path(), "--expect", "$ ", "--type",
             "cat big.txt; echo DO\"\"NE^M", "--timeout", "300", "--expect", "DONE"});
    p.closeWriteChannel();
    if (!p.waitForFinished(310'000) || p.exitCode() != 0) return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    // The child uses offscreen unless a platform is already set, matching the parent's default
    // below.
    if (argc > 1 && std::strcmp(argv[1], "--startup-child") == 0) {
        qputenv("QT_QPA_PLATFORM",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        return startupChild(argc, argv);
    }
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANTA_NO_SPLASH", "1");
    QApplication app(argc, argv);
    // The file size in MB comes from the first argument, 50 by default.
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;

    std::printf("start-up to the main window's first paint:\n");
    double best = 1e9;
    // Each attempt is a fresh process; the fastest of five is kept.
    for (int i = 0; i < 5; ++i)
        best = std::min(best, startupMs(QCoreApplication::applicationFilePath()));
    std::printf("  %.1f ms (best of 5; target < 300 ms)\n", best);

    test::Peer peer(test::Peer::Kind::TelnetdShell);
    if (!peer.ok()) {
        std::fprintf(stderr, "telnetd: %s\n", peer.error().c_str());
        return 1;
    }
    // The file goes into the peer's work directory, where the command's relative path big.txt is
    // expected to find it.
    const std::string last = writeBigFile(peer.workDir() + "/big.txt",
                                          static_cast<std::size_t>(megabytes * 1024 * 1024));
    std::printf("cat of a %.0f MB text file until the prompt is back:\n", megabytes);
    std::printf("  the file's last line: %s\n", last.c_str());
    const double cli = cliSeconds(peer.port());
    std::printf("  orvanta-cli: %.2f s (includes connecting)\n", cli);
    const double gui = guiSeconds(peer.port());
    std::printf("  window:      %.2f s (includes connecting)\n", gui);
    // The ratio is printed only when both runs succeeded.
    if (cli > 0 && gui > 0) std::printf("  ratio window / cli: %.2f (target <= 1.5)\n", gui / cli);

    std::printf("resident memory with 3000 lines of scrollback: %.1f MB (target < 60 MB)\n",
                double(memoryKbWithFullScrollback()) / 1024.0);
    return 0;
}
