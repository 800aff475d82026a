// orvanta-cli's XMODEM, YMODEM and Kermit transfers through a local telnetd with lrzsz and
// C-Kermit in the shell, both ways, with both Telnet binary settings: the files arrive byte for
// byte.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "CliProcess.h"
#include "Peers.h"
#include "book/DefaultEntry.h"
#include "book/EntryFile.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using orv::book::SessionEntry;

namespace {

Bytes randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

// Every byte a Telnet or tty path may touch: CR NUL, CR LF, bare CR, IAC, XON/XOFF, CAN, ^C, ^D.
const Bytes kTricky = [] {
    std::string s(
        "a\r\nb\r\0c\xff\xff"
        "d\x18\x18\x11\x13\x01\x8d\r\x03\x04\x1a\x7f",
        21);
    s += "then plain text\r\nline two\n\r";
    return Bytes(s.begin(), s.end());
}();

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// XMODEM pads the last block: the file, then only `pad` bytes up to the next block.
::testing::AssertionResult padded(const Bytes& got, const Bytes& want, uint8_t pad) {
    if (got.size() < want.size() || !std::equal(want.begin(), want.end(), got.begin()))
        return ::testing::AssertionFailure() << "data differs (" << got.size() << " bytes)";
    if (got.size() - want.size() >= 1024)
        return ::testing::AssertionFailure() << "padded by " << got.size() - want.size();
    if (!std::all_of(got.begin() + want.size(), got.end(), [pad](uint8_t b) { return b == pad; }))
        return ::testing::AssertionFailure() << "padding is not " << int(pad);
    return ::testing::AssertionSuccess();
}

const std::vector<std::pair<std::string, Bytes>>& files() {
    static const std::vector<std::pair<std::string, Bytes>> f = {
        {"random.bin", randomBytes(1 << 20, 11)}, {"tricky.txt", kTricky}};
    return f;
}

int binarySetting = 0;

// A data folder with the entry "t" for the peer (Telnet binary as binarySetting), a download
// folder and a folder of files to send.
struct Rig {
    explicit Rig(const orv::test::Peer& peer) : peer(peer) {
        SessionEntry e = orv::book::startupDefaults(home(), {});
        orv::book::LoadDefaultEntry(home(), e);
        orv::book::setText(e.entry_name, "t");
        orv::book::setText(e.host_address, "127.0.0.1");
        e.port = peer.port();
        e.telnet_binary = int16_t(binarySetting);
        ok = orv::book::writeEntryFile(home() / "t.tel", e) == 0;
        fs::remove_all(host() / "up");
        fs::create_directories(host() / "up");
        for (auto& [n, d] : files()) {
            writeFile(host() / n, d);
            writeFile(mine() / n, d);
        }
    }
    fs::path home() const { return homeDir.path().toStdString(); }
    fs::path dl() const { return dlDir.path().toStdString(); }
    fs::path mine() const { return mineDir.path().toStdString(); }
    fs::path host() const { return peer.workDir(); }
    QString mineFile(const std::string& n) const {
        return QString::fromStdString((mine() / n).string());
    }
    orv::test::CliOutput run(const QString& protocol, const QStringList& steps) {
        return orv::test::runOrvantaCli(
            QStringList{"--home", homeDir.path(), "--entry", "t", "--download-dir", dlDir.path(),
                        "--protocol", protocol, "--timeout", "60", "--expect", "$ "} +
                steps,
            {}, 120000);
    }
    const orv::test::Peer& peer;
    QTemporaryDir homeDir, dlDir, mineDir;
    bool ok = false;
};

class XferCliInterop : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        peer_ = new orv::test::Peer(orv::test::Peer::Kind::TelnetdShell);
    }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(peer_->ok()) << peer_->error();
        ASSERT_EQ(std::system("command -v sx >/dev/null && command -v kermit >/dev/null"), 0)
            << "lrzsz or C-Kermit is missing";
        binarySetting = GetParam();
    }
    static orv::test::Peer* peer_;
};
orv::test::Peer* XferCliInterop::peer_ = nullptr;

std::string out(const orv::test::CliOutput& r) { return r.err.toStdString(); }

TEST_P(XferCliInterop, XmodemOneKDownloadFromSx) {
    for (auto& [n, d] : files()) {
        Rig s(*peer_);
        ASSERT_TRUE(s.ok);
        fs::path saved = s.mine() / "saved" / "got.bin";
        auto r = s.run("xmodem-1k", {"--type", QString::fromStdString("sx -k " + n + "^M"),
                                     "--receive", QString::fromStdString(saved.string())});
        EXPECT_EQ(r.code, 0) << n << "\n" << out(r);
        EXPECT_TRUE(padded(readFile(saved), d, 0x1A)) << n;
        EXPECT_TRUE(fs::is_empty(s.dl())) << "the download folder is not used";
        EXPECT_TRUE(r.err.endsWith("Done\n")) << out(r);
    }
}

// Disabled: rx on the host's terminal writes each answer, then flushes its terminal input before
// it reads the next block; on loopback our block can arrive before that flush and is thrown away
// (seen with strace on rb, same program). Passes when the machine is idle (about 80 s for 1 MiB),
// times out under load. TransferRunnerPeers and XmodemLrzsz cover the sender on pipes.
TEST_P(XferCliInterop, DISABLED_XmodemOneKUploadToRx) {
    for (auto& [n, d] : files()) {
        Rig s(*peer_);
        ASSERT_TRUE(s.ok);
        auto r = s.run("xmodem-1k", {"--type", QString::fromStdString("rx -c up/" + n + "^M"),
                                     "--send", s.mineFile(n)});
        EXPECT_EQ(r.code, 0) << n << "\n" << out(r);
        EXPECT_TRUE(padded(readFile(s.host() / "up" / n), d, 0)) << n;
        EXPECT_TRUE(r.err.endsWith("Done: Successful\n")) << out(r);
    }
}

TEST_P(XferCliInterop, YmodemDownloadFromSb) {
    Rig s(*peer_);
    ASSERT_TRUE(s.ok);
    auto r = s.run("ymodem", {"--type", "sb -k random.bin tricky.txt^M", "--receive"});
    EXPECT_EQ(r.code, 0) << out(r);
    for (auto& [n, d] : files()) EXPECT_TRUE(readFile(s.dl() / n) == d) << n;
    EXPECT_TRUE(r.err.contains("random.bin: 1048576 bytes")) << out(r);
}

// Disabled: rb on the host's terminal acknowledges the end-of-batch block, then flushes its
// terminal (TCIOFLUSH) before telnetd has read that ACK, so the ACK is lost and the sender waits
// for it until it gives up. rb also waits for its own timeout (10 s on a terminal) before asking
// for each next file. Over pipes (TransferRunnerPeers.YmodemUploadToRb) the batch goes through.
TEST_P(XferCliInterop, DISABLED_YmodemUploadToRb) {
    Rig s(*peer_);
    ASSERT_TRUE(s.ok);
    auto r = s.run("ymodem", {"--type", "cd up && rb^M", "--send",
                              s.mineFile("random.bin") + "," + s.mineFile("tricky.txt")});
    EXPECT_EQ(r.code, 0) << out(r);
    for (auto& [n, d] : files()) EXPECT_TRUE(readFile(s.host() / "up" / n) == d) << n;
}

TEST_P(XferCliInterop, KermitDownloadFromKermit) {
    Rig s(*peer_);
    ASSERT_TRUE(s.ok);
    auto r = s.run("kermit", {"--type", "kermit -Y -i -q -s random.bin tricky.txt^M", "--receive"});
    EXPECT_EQ(r.code, 0) << out(r);
    // C-Kermit sends its names in upper case; they are stored as sent.
    EXPECT_TRUE(readFile(s.dl() / "RANDOM.BIN") == files()[0].second);
    EXPECT_TRUE(readFile(s.dl() / "TRICKY.TXT") == files()[1].second);
}

TEST_P(XferCliInterop, KermitUploadToKermit) {
    Rig s(*peer_);
    ASSERT_TRUE(s.ok);
    auto r = s.run("kermit", {"--type", "cd up && kermit -Y -i -r^M", "--expect", "TO RECEIVE",
                              "--send", s.mineFile("random.bin") + "," + s.mineFile("tricky.txt")});
    EXPECT_EQ(r.code, 0) << out(r);
    for (auto& [n, d] : files()) EXPECT_TRUE(readFile(s.host() / "up" / n) == d) << n;
}

INSTANTIATE_TEST_SUITE_P(TelnetBinary, XferCliInterop, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
