// The transfer runner with its real files against lrzsz's sz and rz, joined by pipes through a
// link that stands in for the session (a bounded send queue that reports backlog and drain).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PipePeer.h"
#include "QtWait.h"
#include "book/SessionEntry.h"
#include "session/TransferEngines.h"
#include "session/TransferRunner.h"
#include "xfer/TransferError.h"

namespace fs = std::filesystem;
using namespace orv;
using namespace orv::session;
using Bytes = test::PeerBytes;
using TempDir = test::PeerTempDir;
using Child = test::PeerChild;
using PipeLink = test::PeerLink;
using test::randomBytes;
using test::readFile;
using test::writeFile;

namespace {

// Runs the transfer runner's ZMODEM side against lrzsz's sz and rz over pipes, through a link with
// a bounded send queue that can report backlog and drain, and can also be made to stall.
// TransferRun wires one child to a runner and records every fields update, each fileDone report,
// the result and the trailing bytes from finished. The tests download with several sz options,
// start from bytes that were already read, upload under a small queue, refuse to follow a link,
// keep a backup, stop on cancel, loss, write failure and timeout, and check that an engine exists
// for every protocol in both directions.
const Bytes kTricky = [] {
    // The explicit length of 17 keeps the NUL inside the string: 9 bytes in the first piece and 8
    // in the second.
    std::string s(
        "a\r\nb\r\0c\xff\xff"
        "d\x18\x18\x11\x13\x01\x8d\r",
        17);
    s += "then plain text\r\n@\r@\x8d end\n";
    return Bytes(s.begin(), s.end());
}();

// One transfer from start to its end, with what the window and the CLI were told.
struct TransferRun {
    // `limit` bounds the link's send queue, 64 KiB unless a test asks for a smaller one to make
    // the runner wait for drains.
    TransferRun(Child& child, const book::SessionEntry& entry, TransferRequest request,
                size_t limit = 64 * 1024)
        : link(child, limit), runner(link, entry, std::move(request)) {
        link.setConsumer(&runner);
        // Every fields update is kept, so a test can check the first status and count how often
        // progress was refreshed.
        QObject::connect(&runner, &TransferRunner::fieldsChanged,
                         [this](const TransferFields& f) { updates.push_back(f); });
        QObject::connect(&runner, &TransferRunner::fileDone,
                         [this](const QString& n, quint64 b) { done.emplace_back(n, b); });
        QObject::connect(&runner, &TransferRunner::finished, [this](int r, const QByteArray& t) {
            result = r;
            trailing = t;
            ended = true;
            link.setConsumer(nullptr);
        });
    }
    bool go(int ms = 60000) {
        runner.start();
        return test::spinUntil([this] { return ended; }, ms);
    }
    PipeLink link;
    TransferRunner runner;
    std::vector<TransferFields> updates;
    std::vector<std::pair<QString, quint64>> done;
    // Starts as 1 so a run that never finishes does not pass for a success.
    int result = 1;
    // Holds the bytes that finished reports along with the result.
    QByteArray trailing;
    bool ended = false;
};

book::SessionEntry entryWith(int escape_control = 0) {
    book::SessionEntry e;
    // The setting is stored as a 16-bit value, so the int is narrowed here.
    e.zmodem_escape_control = int16_t(escape_control);
    return e;
}

TransferRequest download(const fs::path& folder) {
    TransferRequest r;
    r.protocol = xfer::TransferProtocol::Zmodem;
    r.downloadFolder = folder;
    return r;
}

class TransferRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp stops the test body from running, so no test waits on a missing
        // program.
        if (std::system("command -v sz >/dev/null && command -v rz >/dev/null") != 0)
            FAIL() << "lrzsz is missing: apt-get install lrzsz";
        signal(SIGPIPE, SIG_IGN);  // a peer that has exited makes writes fail, not kill us
    }
};

TEST_F(TransferRunnerTest, DownloadFromSzIntoTheFolder) {
    struct Variant {
        const char* name;
        std::vector<std::string> sz_options;
        int escape_control;
    };
    const Variant variants[] = {
        {"default", {}, 0}, {"-e", {"-e"}, 0}, {"-8", {"-8"}, 0}, {"ESCCTL", {}, 1}};
    for (const Variant& v : variants) {
        TempDir host, mine;
        std::vector<std::pair<std::string, Bytes>> files = {
            {"random.bin", randomBytes(1 << 20, 1)}, {"tricky.txt", kTricky}, {"empty.dat", {}}};
        std::vector<std::string> args = {"sz", "-q"};
        args.insert(args.end(), v.sz_options.begin(), v.sz_options.end());
        for (auto& [n, d] : files) {
            writeFile(host.path / n, d);
            args.push_back(n);
        }
        Child child(host.path, args);
        auto entry = entryWith(v.escape_control);
        TransferRun run(child, entry, download(mine.path / "dl"));
        ASSERT_TRUE(run.go()) << v.name;
        EXPECT_EQ(run.result, 0) << v.name;
        for (auto& [n, d] : files)
            EXPECT_TRUE(readFile(mine.path / "dl" / n) == d) << v.name << " " << n;
        ASSERT_EQ(run.done.size(), 3u) << v.name;
        EXPECT_EQ(run.done[0], std::make_pair(QString("random.bin"), quint64(1 << 20)));
        EXPECT_EQ(run.done[1], std::make_pair(QString("tricky.txt"), quint64(kTricky.size())));
        EXPECT_EQ(run.done[2].first, "empty.dat");
        const TransferFields& f = run.runner.fields();
        EXPECT_EQ(f.title, "File Receiving");
        EXPECT_EQ(f.protocol, "ZMODEM");
        EXPECT_EQ(f.status, "Done");
        // The name field is checked in upper case, while the file on disk and the fileDone report
        // keep the case that was sent.
        EXPECT_EQ(f.fileName, "EMPTY.DAT");
        EXPECT_TRUE(f.ended);
        EXPECT_EQ(f.totalErrors, "0");
        // The first update goes out before any data arrives, so a window shows the waiting state
        // from the start.
        EXPECT_EQ(run.updates.front().status, "Waiting...");
        // Progress is held back: far fewer refreshes than the 1024 subpackets.
        EXPECT_LT(run.updates.size(), 200u) << v.name;
        EXPECT_EQ(child.wait(5000), 0) << v.name;
    }
}

TEST_F(TransferRunnerTest, AutoStartTakesTheFirstBytes) {
    TempDir host, mine;
    Bytes data = randomBytes(70000, 8);
    writeFile(host.path / "auto.bin", data);
    Child child(host.path, {"sz", "-q", "auto.bin"});
    // What the start detector took from the terminal: the sender's ZRQINIT from ZPAD on.
    QByteArray seen;
    // These reads take the sender's first bytes off the pipe, so the runner can only see them
    // through firstBytes, as happens when a start detector has already read them.
    ASSERT_TRUE(test::spinUntil([&] {
        char buf[256];
        ssize_t n = read(child.from, buf, sizeof buf);
        if (n > 0) seen.append(buf, n);
        return seen.contains('\x11');
    }));
    TransferRequest req = download(mine.path);
    // The bytes before the first "**" are dropped, and the runner gets the request from there on.
    req.firstBytes = seen.mid(seen.indexOf("**"));
    auto entry = entryWith();
    TransferRun run(child, entry, req);
    ASSERT_TRUE(run.go());
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(readFile(mine.path / "auto.bin") == data);
}

TEST_F(TransferRunnerTest, UploadToRz) {
    // escape: rz -e; escape_control: our sender asks rz to take everything escaped (ZSINIT).
    for (auto [escape, escape_control] : {std::pair{false, 0}, {true, 0}, {false, 1}}) {
        TempDir host, mine;
        std::vector<std::pair<std::string, Bytes>> files = {
            {"random.bin", randomBytes(1 << 20, 2)}, {"tricky.txt", kTricky}, {"empty.dat", {}}};
        TransferRequest req;
        req.send = true;
        req.protocol = xfer::TransferProtocol::Zmodem;
        for (auto& [n, d] : files) {
            writeFile(mine.path / n, d);
            req.files << QString::fromStdString((mine.path / n).string());
        }
        std::vector<std::string> args = {"rz", "-q"};
        if (escape) args.push_back("-e");
        Child child(host.path, args);
        auto entry = entryWith();
        // The 16 KiB queue fills well before 1 MiB is sent, so the runner must keep stopping and
        // resuming on drain.
        TransferRun run(child, entry, req,
                        16 * 1024);  // a small queue: the runner waits for drains
        ASSERT_TRUE(run.go()) << escape;
        EXPECT_EQ(run.result, 0) << escape;
        EXPECT_EQ(child.wait(5000), 0) << escape;
        EXPECT_TRUE(readFile(host.path / "random.bin") == files[0].second) << escape;
        EXPECT_TRUE(readFile(host.path / "tricky.txt") == files[1].second) << escape;
        EXPECT_FALSE(fs::exists(host.path / "empty.dat")) << "an empty file is skipped";
        const TransferFields& f = run.runner.fields();
        EXPECT_EQ(f.title, "Sending");
        EXPECT_EQ(f.status, "Done");
        EXPECT_EQ(f.error, "Successful");
        ASSERT_GE(run.done.size(), 2u);
        EXPECT_EQ(run.done[0], std::make_pair(QString("random.bin"), quint64(1 << 20)));
        // rz has gone: once the link has seen it, closing the window sends nothing more.
        ASSERT_TRUE(test::spinUntil([&] { return !run.link.linkConnected(); }, 5000)) << escape;
        size_t before = run.link.sent_total;
        run.runner.close();
        EXPECT_EQ(run.link.sent_total, before);
    }
}

// A link in the download folder with the incoming file's name points outside it; the transfer has
// to fail with kFileOpen without writing through it.
TEST_F(TransferRunnerTest, LinkInTheFolderIsNotFollowed) {
    TempDir host, mine, outside;
    writeFile(host.path / "evil.txt", Bytes(100, 'x'));
    writeFile(outside.path / "target", Bytes{'k', 'e', 'e', 'p'});
    fs::create_directories(mine.path / "dl");
    fs::create_symlink(outside.path / "target", mine.path / "dl" / "evil.txt");
    Child child(host.path, {"sz", "-q", "evil.txt"});
    auto entry = entryWith();
    TransferRun run(child, entry, download(mine.path / "dl"));
    ASSERT_TRUE(run.go());
    EXPECT_EQ(run.result, xfer::xfer_error::kFileOpen);
    EXPECT_EQ(run.runner.fields().error, "file open error");
    EXPECT_EQ(run.runner.fields().status, "Transfer cancelled");
    // The target outside the folder keeps its four bytes, and the link itself stays in place.
    EXPECT_TRUE(readFile(outside.path / "target") == (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::is_symlink(mine.path / "dl" / "evil.txt"));
}

// With keep_backup set, the old report.txt becomes report.bak and replaces the existing 10-byte
// backup, and the new data takes report.txt.
TEST_F(TransferRunnerTest, BackupBesideTheFileReplacesAnOlderOne) {
    TempDir host, mine;
    Bytes fresh = randomBytes(5000, 3), old = randomBytes(700, 4);
    writeFile(host.path / "report.txt", fresh);
    writeFile(mine.path / "report.txt", old);
    writeFile(mine.path / "report.bak", Bytes(10, 'o'));
    Child child(host.path, {"sz", "-q", "report.txt"});
    auto entry = entryWith();
    entry.keep_backup = 1;
    TransferRun run(child, entry, download(mine.path));
    ASSERT_TRUE(run.go());
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(readFile(mine.path / "report.txt") == fresh);
    EXPECT_TRUE(readFile(mine.path / "report.bak") == old);
}

TEST_F(TransferRunnerTest, CancelOrLostConnectionKeepsThePartialFile) {
    // Once the runner is cancelled and once sz is killed; each run sends 8 MiB, so the cut comes
    // long before the end.
    for (bool lost : {false, true}) {
        TempDir host, mine;
        Bytes data = randomBytes(8 << 20, 5);
        writeFile(host.path / "big.bin", data);
        Child child(host.path, {"sz", "-q", "big.bin"});
        auto entry = entryWith();
        TransferRun run(child, entry, download(mine.path));
        bool acted = false;
        // Acts once, as soon as 300000 bytes have arrived; `acted` stops later receives from
        // acting again.
        run.link.on_received = [&] {
            if (acted || run.link.received_total < 300000) return;
            acted = true;
            if (lost)
                kill(child.pid, SIGKILL);
            else
                run.runner.cancel();
        };
        ASSERT_TRUE(run.go()) << lost;
        EXPECT_EQ(run.result,
                  lost ? xfer::xfer_error::kConnectionLost : xfer::xfer_error::kUserCancelled);
        EXPECT_EQ(run.runner.fields().error, lost ? "Lost Connection" : "user cancelled");
        EXPECT_EQ(run.runner.fields().status, "Transfer cancelled");
        if (!lost) {
            // Only a cancel is expected to purge the send queue; after a kill there is no peer
            // left to write to.
            EXPECT_GE(run.link.purges, 1);
        }
        Bytes part = readFile(mine.path / "big.bin");
        // The partial file must be a real prefix of the data, at least 100000 bytes and shorter
        // than the whole.
        EXPECT_GE(part.size(), 100000u) << lost;
        EXPECT_LT(part.size(), data.size()) << lost;
        EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin())) << lost;
    }
}

TEST_F(TransferRunnerTest, WriteFailureIsAFileError) {
    TempDir host, mine;
    writeFile(host.path / "big.bin", randomBytes(1 << 20, 6));
    Child child(host.path, {"sz", "-q", "big.bin"});
    // A file size limit makes the writes fail (permissions do not stop root).
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 300000;
    // SIGXFSZ is ignored so that passing the limit makes the write fail instead of ending the test
    // process.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    auto entry = entryWith();
    TransferRun run(child, entry, download(mine.path));
    bool ended = run.go();
    // The limit and the handler are restored before any assertion, because a failed ASSERT returns
    // at once and would leave them changed for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.result, xfer::xfer_error::kFileWrite);
    EXPECT_EQ(run.runner.fields().error, "file seek/write error");
    EXPECT_EQ(run.runner.fields().status, "Transfer cancelled");
}

TEST_F(TransferRunnerTest, BackloggedLinkTimesOut) {
    TempDir host, mine;
    writeFile(mine.path / "big.bin", randomBytes(1 << 20, 7));
    Child child(host.path, {"rz", "-q"});
    TransferRequest req;
    req.send = true;
    req.protocol = xfer::TransferProtocol::Zmodem;
    req.files << QString::fromStdString((mine.path / "big.bin").string());
    auto entry = entryWith();
    // The link is told to stall after 100000 bytes, and a 200 ms write timeout makes the runner
    // give up well within the 20 seconds allowed.
    TransferRun run(child, entry, req, 16 * 1024);
    run.runner.setWriteTimeout(200);
    run.link.stuck_after = 100000;
    ASSERT_TRUE(run.go(20000));
    EXPECT_EQ(run.result, xfer::xfer_error::kTimeout);
    EXPECT_EQ(run.runner.fields().status, "Error");
    EXPECT_EQ(run.runner.fields().error, "timeout");
    // Closing the window of an ended ZMODEM send sends five CAN.
    size_t before = run.link.sent_total;
    run.runner.close();
    // Unlike the finished upload above, this send ended without rz, so closing still writes five
    // bytes to the link.
    EXPECT_EQ(run.link.sent_total, before + 5);
}

TEST(TransferEngines, EveryProtocolRunsBothWays) {
    // Every protocol number from 0 to kProtocolCount - 1 is checked in both directions; the result
    // of protocolFromNumber is dereferenced, so each of those numbers must map to a protocol.
    for (int n = 0; n < xfer::kProtocolCount; ++n)
        for (bool send : {false, true})
            EXPECT_TRUE(transferEngineAvailable(*xfer::protocolFromNumber(n), send)) << n << send;
}

}  // namespace
