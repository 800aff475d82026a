// The transfer runner with its real files and every protocol but ZMODEM against real peers:
// lrzsz's sx, sb and rb on pipes, C-Kermit and a shell's cat on pseudo-terminals.

#include <gtest/gtest.h>
#include <signal.h>

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "PipePeer.h"
#include "QtWait.h"
#include "book/SessionEntry.h"
#include "session/TransferRunner.h"
#include "xfer/TransferError.h"

namespace fs = std::filesystem;
using namespace orv;
using namespace orv::session;
using orv::test::PeerBytes;
using orv::test::PeerChild;
using orv::test::PeerTempDir;
using orv::test::randomBytes;
using orv::test::readFile;
using orv::test::writeFile;
using P = xfer::TransferProtocol;

namespace {

// Checks the transfer runner against real peers for every protocol but ZMODEM: XMODEM from lrzsz's
// sx, YMODEM from sb and to rb over pipes, then Kermit with C-Kermit and ASCII into a shell's cat,
// both on pseudo-terminals. PeerRun joins one PeerChild to a runner through a PeerLink and records
// the fileDone reports, the result and the end. The receive and send helpers build the
// TransferRequest for each case. Each test checks the files on disk, the peer's exit status and
// the fields the window shows.
const PeerBytes kTricky = [] {
    // The length 17 is given because the literal holds a NUL byte, which would otherwise end the
    // string: 9 bytes in the first piece plus 8 in the second make 17.
    std::string s(
        "a\r\nb\r\0c\xff\xff"
        "d\x18\x18\x11\x13\x01\x8d\r",
        17);
    // Plain text follows the raw bytes, so a protocol that changes line ends or control bytes in
    // either part fails the byte-for-byte comparisons.
    s += "then plain text\r\n@\r@\x8d ~# end\n";
    return PeerBytes(s.begin(), s.end());
}();

// One transfer from start to its end, with what the window and the CLI were told.
struct PeerRun {
    // The runner reads and writes only through the link, and the link hands the peer's bytes to
    // the runner once it is set as the consumer.
    PeerRun(PeerChild& child, const book::SessionEntry& entry, TransferRequest request)
        : link(child), runner(link, entry, std::move(request)) {
        link.setConsumer(&runner);
        QObject::connect(&runner, &TransferRunner::fileDone,
                         [this](const QString& n, quint64 b) { done.emplace_back(n, b); });
        // The consumer is cleared when the transfer ends, so later output from the peer is not
        // passed to a runner that has finished.
        QObject::connect(&runner, &TransferRunner::finished, [this](int r, const QByteArray&) {
            result = r;
            ended = true;
            link.setConsumer(nullptr);
        });
    }
    // Returns false if `ended` is not set within `ms` milliseconds; a test that asserts on this
    // does not read a result that was never reported.
    bool go(int ms = 60000) {
        runner.start();
        return test::spinUntil([this] { return ended; }, ms);
    }
    // Members are built in declaration order, so the link exists before the runner's constructor
    // is given it.
    test::PeerLink link;
    TransferRunner runner;
    std::vector<std::pair<QString, quint64>> done;
    // Starts as 1, not 0, so a run that never reports counts as a failure rather than a success.
    int result = 1;
    bool ended = false;
};

// An empty `chosen` means no file was chosen; the nameless protocols then have nowhere to write,
// and the runner ends with kFileOpen.
TransferRequest receive(P protocol, const fs::path& folder, const fs::path& chosen = {}) {
    TransferRequest r;
    r.protocol = protocol;
    r.downloadFolder = folder;
    r.receivePath = chosen;
    return r;
}

// Each path is passed as a QString in the order given, and the peers get the files in that order.
TransferRequest send(P protocol, const std::vector<fs::path>& paths) {
    TransferRequest r;
    r.send = true;
    r.protocol = protocol;
    for (const auto& p : paths) r.files << QString::fromStdString(p.string());
    return r;
}

// Reads the peer's output until `text` has come (the peer is ready for us).
bool waitForText(PeerChild& child, const char* text) {
    // Output collects across reads, so a prompt split over two reads is still found; the wait
    // gives up after 10 seconds.
    QByteArray seen;
    return test::spinUntil(
        [&] {
            char buf[512];
            ssize_t n = read(child.from, buf, sizeof buf);
            if (n > 0) seen.append(buf, n);
            return seen.contains(text);
        },
        10000);
}

class TransferRunnerPeers : public ::testing::Test {
  protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);  // a peer that has exited makes writes fail, not kill us
    }
};

// Whether a peer program is installed (lrzsz, ckermit).
bool have(const std::string& program) {
    // Builds a shell command from the name; `command -v` exits with 0 only when the program is
    // found on the PATH.
    return std::system(("command -v " + program + " >/dev/null").c_str()) == 0;
}

TEST_F(TransferRunnerPeers, XmodemDownloadGoesToTheChosenFileOnly) {
    // A missing program fails the test instead of skipping it, and the message gives the packages
    // to install.
    ASSERT_TRUE(have("sx")) << "sx is missing: apt-get install lrzsz ckermit";
    PeerTempDir host, mine;
    PeerBytes data = randomBytes(20000, 1);
    writeFile(host.path / "host-name.bin", data);
    // sx sends the file under its host name; the check at the end shows that name is ignored and
    // the chosen path is used.
    PeerChild child(host.path, {"sx", "host-name.bin"});
    book::SessionEntry entry;
    fs::path chosen = mine.path / "saved" / "chosen.bin";
    PeerRun run(child, entry, receive(P::XmodemCrc, mine.path / "dl", chosen));
    ASSERT_TRUE(run.go());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(child.wait(5000), 0);
    // The last block is padded with SUB up to 128 bytes.
    PeerBytes got = readFile(chosen);
    // XMODEM sends whole 128-byte blocks: 20000 bytes give (20000 + 127) / 128 = 157 blocks, so
    // 20096 bytes arrive, and the last 96 are padding.
    ASSERT_EQ(got.size(), (data.size() + 127) / 128 * 128);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    EXPECT_TRUE(
        std::all_of(got.begin() + data.size(), got.end(), [](uint8_t b) { return b == 0x1A; }));
    // The download folder is never created when a chosen file takes the data.
    EXPECT_FALSE(fs::exists(mine.path / "dl"));
    const TransferFields& f = run.runner.fields();
    EXPECT_EQ(f.protocol, "XMODEM-CRC");
    EXPECT_EQ(f.status, "Done");
    EXPECT_EQ(f.fileName, "chosen.bin");
    // currentFile gives the full chosen path, while the fileName field holds only its last part.
    EXPECT_EQ(run.runner.currentFile(), QString::fromStdString(chosen.string()));
    ASSERT_EQ(run.done.size(), 1u);
    EXPECT_EQ(run.done[0].first, "chosen.bin");
}

TEST_F(TransferRunnerPeers, NamelessReceiveWithoutAChosenFileIsAFileError) {
    PeerTempDir mine;
    // sleep sends nothing, so every run fails before any data moves; the same child serves each
    // protocol in turn.
    PeerChild child(mine.path, {"sleep", "5"});
    book::SessionEntry entry;
    for (P p : {P::Ascii, P::Xmodem, P::XmodemCrc, P::Xmodem1k}) {
        PeerRun run(child, entry, receive(p, mine.path));
        ASSERT_TRUE(run.go(5000));
        EXPECT_EQ(run.result, xfer::xfer_error::kFileOpen) << int(p);
        EXPECT_EQ(run.runner.fields().status, "Transfer terminated") << int(p);
        // Nothing is left behind in the folder, not even an empty file, when no name is available.
        EXPECT_TRUE(fs::is_empty(mine.path)) << int(p);
    }
}

TEST_F(TransferRunnerPeers, YmodemBatchFromSbIntoTheFolder) {
    ASSERT_TRUE(have("sb")) << "sb is missing: apt-get install lrzsz ckermit";
    PeerTempDir host, mine;
    std::vector<std::pair<std::string, PeerBytes>> files = {
        {"random.bin", randomBytes(300000, 2)}, {"tricky.txt", kTricky}, {"empty.dat", {}}};
    // sb is given the three file names after its options, and sends them in that order into the
    // folder.
    std::vector<std::string> args = {"sb", "-k"};
    for (auto& [n, d] : files) {
        writeFile(host.path / n, d);
        args.push_back(n);
    }
    PeerChild child(host.path, args);
    book::SessionEntry entry;
    // A chosen file is no part of a named receive.
    PeerRun run(child, entry, receive(P::Ymodem, mine.path / "dl", mine.path / "chosen.bin"));
    ASSERT_TRUE(run.go());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(child.wait(5000), 0);
    for (auto& [n, d] : files) EXPECT_TRUE(readFile(mine.path / "dl" / n) == d) << n;
    EXPECT_FALSE(fs::exists(mine.path / "chosen.bin"));
    // Only the first two reports are checked, so the result does not depend on whether the empty
    // file is reported.
    ASSERT_GE(run.done.size(), 2u);
    EXPECT_EQ(run.done[0], std::make_pair(QString("random.bin"), quint64(300000)));
    EXPECT_EQ(run.done[1], std::make_pair(QString("tricky.txt"), quint64(kTricky.size())));
    EXPECT_EQ(run.runner.fields().status, "Done");
    EXPECT_EQ(run.runner.fields().protocol, "YMODEM");
}

TEST_F(TransferRunnerPeers, YmodemUploadToRb) {
    ASSERT_TRUE(have("rb")) << "rb is missing: apt-get install lrzsz ckermit";
    PeerTempDir host, mine;
    std::vector<std::pair<std::string, PeerBytes>> files = {{"random.bin", randomBytes(300000, 3)},
                                                            {"tricky.txt", kTricky}};
    std::vector<fs::path> paths;
    for (auto& [n, d] : files) {
        writeFile(mine.path / n, d);
        paths.push_back(mine.path / n);
    }
    PeerChild child(host.path, {"rb"});
    book::SessionEntry entry;
    PeerRun run(child, entry, send(P::Ymodem, paths));
    ASSERT_TRUE(run.go());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(child.wait(5000), 0);
    for (auto& [n, d] : files) EXPECT_TRUE(readFile(host.path / n) == d) << n;
    EXPECT_EQ(run.runner.fields().status, "Done");
    EXPECT_EQ(run.runner.fields().error, "Successful");
}

TEST_F(TransferRunnerPeers, KermitBothWaysWithCkermit) {
    ASSERT_TRUE(have("kermit")) << "kermit is missing: apt-get install lrzsz ckermit";
    // Both transfers run once without and once with the 8-bit prefix setting, each time in new
    // folders.
    for (bool prefix : {false, true}) {
        PeerTempDir host, mine;
        std::vector<std::pair<std::string, PeerBytes>> files = {
            {"random.bin", randomBytes(200000, 4)}, {"tricky.txt", kTricky}};
        book::SessionEntry entry;
        entry.kermit_8bit_prefix = prefix;
        // Packets of 2000 bytes take the runner past small packets, so long packets are used both
        // ways.
        entry.kermit_packet_size = 2000;
        {
            std::vector<std::string> args = {"kermit", "-Y", "-i", "-q", "-s"};
            for (auto& [n, d] : files) {
                writeFile(host.path / n, d);
                args.push_back(n);
            }
            // C-Kermit needs a terminal, so it runs on a pseudo-terminal in raw mode, and no byte
            // is changed on the way.
            PeerChild child(host.path, args, PeerChild::RawTerminal);
            PeerRun run(child, entry, receive(P::Kermit, mine.path / "dl"));
            ASSERT_TRUE(run.go()) << prefix;
            EXPECT_EQ(run.result, 0) << prefix;
            EXPECT_EQ(child.wait(5000), 0) << prefix;
            // C-Kermit sends its names in upper case; they are stored as sent.
            EXPECT_TRUE(readFile(mine.path / "dl" / "RANDOM.BIN") == files[0].second) << prefix;
            EXPECT_TRUE(readFile(mine.path / "dl" / "TRICKY.TXT") == files[1].second) << prefix;
            EXPECT_EQ(run.done.size(), 2u) << prefix;
            EXPECT_EQ(run.runner.fields().status, "Done") << prefix;
        }
        {
            PeerTempDir back;
            PeerChild child(back.path, {"kermit", "-Y", "-i", "-r"}, PeerChild::RawTerminal);
            // Sending starts only once C-Kermit has said it is ready; packets sent before then
            // could be lost.
            ASSERT_TRUE(waitForText(child, "READY TO RECEIVE")) << prefix;
            std::vector<fs::path> paths;
            for (auto& [n, d] : files) {
                // The files to send go into the same folder whose dl subfolder took the first
                // download.
                writeFile(mine.path / n, d);
                paths.push_back(mine.path / n);
            }
            PeerRun run(child, entry, send(P::Kermit, paths));
            ASSERT_TRUE(run.go()) << prefix;
            EXPECT_EQ(run.result, 0) << prefix;
            EXPECT_EQ(child.wait(5000), 0) << prefix;
            for (auto& [n, d] : files) EXPECT_TRUE(readFile(back.path / n) == d) << n << prefix;
            EXPECT_EQ(run.runner.fields().error, "Successful") << prefix;
        }
    }
}

TEST_F(TransferRunnerPeers, AsciiUploadIntoCatOnATerminal) {
    PeerTempDir host, mine;
    std::string text;
    // 200 numbered lines make a text of a few kilobytes, so the upload spans many writes.
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " of plain text\n";
    writeFile(mine.path / "notes.txt", PeerBytes(text.begin(), text.end()));
    // The host's terminal turns each CR into a line end; ^D at the start of a line ends cat.
    PeerChild child(host.path, {"sh", "-c", "cat > got.txt"}, PeerChild::CookedTerminal);
    book::SessionEntry entry;
    // Line feeds are stripped from the file; the expected output shows every line still ends once
    // it has passed through the terminal.
    entry.ascii_strip_lf = 1;
    // The start and end characters are given in caret notation as two characters each.
    entry.ascii_start_char = {'^', 'M'};
    entry.ascii_end_char = {'^', 'D'};
    PeerRun run(child, entry, send(P::Ascii, {mine.path / "notes.txt"}));
    ASSERT_TRUE(run.go());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(child.wait(5000), 0);
    PeerBytes got = readFile(host.path / "got.txt");
    // The start character adds one empty line before the text, and the end character is not
    // written into the file.
    EXPECT_EQ(std::string(got.begin(), got.end()), "\n" + text);
    EXPECT_EQ(run.runner.fields().status, "Done");
    EXPECT_EQ(run.runner.fields().protocol, "ASCII");
}

}  // namespace
