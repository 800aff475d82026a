// orvanta-cli's transfers through a local telnetd with lrzsz in the shell: downloads from sz
// (by --receive and by auto-start), uploads to rz, the entry's ZMODEM options, both Telnet
// binary settings, plain rz with and without the escape of control bytes, a cancel by the peer,
// and a host killed in the middle of a file.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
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

const Bytes kTricky = [] {
    std::string s(
        "a\r\nb\r\0c\xff\xff"
        "d\x18\x18\x11\x13\x01\x8d\r",
        17);
    s += "then plain text\r\nline two\n";
    return Bytes(s.begin(), s.end());
}();

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A data folder with the entry "t" for the peer, and a download folder.
struct Rig {
    explicit Rig(const orv::test::Peer& peer) : peer(peer) {}
    void entry(void (*change)(SessionEntry&) = nullptr) {
        SessionEntry e = orv::book::startupDefaults(home(), {});
        orv::book::LoadDefaultEntry(home(), e);
        orv::book::setText(e.entry_name, "t");
        orv::book::setText(e.host_address, "127.0.0.1");
        e.port = peer.port();
        if (change) change(e);
        ASSERT_EQ(orv::book::writeEntryFile(home() / "t.tel", e), 0);
    }
    fs::path home() const { return homeDir.path().toStdString(); }
    fs::path dl() const { return fs::path(dlDir.path().toStdString()); }
    fs::path host() const { return peer.workDir(); }
    QStringList args(const QStringList& steps) const {
        return QStringList{"--home",     homeDir.path(), "--entry", "t",        "--download-dir",
                           dlDir.path(), "--timeout",    "30",      "--expect", "$ "} +
               steps;
    }
    orv::test::CliOutput run(const QStringList& steps) {
        return orv::test::runOrvantaCli(args(steps), {}, 60000);
    }
    const orv::test::Peer& peer;
    QTemporaryDir homeDir, dlDir;
};

class TransferCliInterop : public ::testing::Test {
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
        ASSERT_EQ(std::system("command -v sz >/dev/null"), 0) << "lrzsz is missing";
    }
    static orv::test::Peer* peer_;
};
orv::test::Peer* TransferCliInterop::peer_ = nullptr;

const std::vector<std::pair<std::string, Bytes>>& batch() {
    static const std::vector<std::pair<std::string, Bytes>> files = {
        {"random.bin", randomBytes(1 << 20, 1)}, {"tricky.txt", kTricky}, {"empty.dat", {}}};
    return files;
}

TEST_F(TransferCliInterop, DownloadFromSz) {
    struct Variant {
        const char* sz;
        int telnet_binary;
        int segmented;
    };
    const Variant variants[] = {
        {"sz -q", 0, 0}, {"sz -q -e", 0, 0}, {"sz -q -8", 0, 0}, {"sz -q", 1, 0}, {"sz -q", 0, 1}};
    for (const Variant& v : variants) {
        Rig s(*peer_);
        static int binary, segmented;
        binary = v.telnet_binary;
        segmented = v.segmented;
        s.entry([](SessionEntry& e) {
            e.telnet_binary = int16_t(binary);
            e.zmodem_segmented = int16_t(segmented);
        });
        std::string cmd = v.sz;
        for (auto& [n, d] : batch()) {
            writeFile(s.host() / n, d);
            cmd += " " + n;
        }
        auto r = s.run({"--type", QString::fromStdString(cmd + "^M"), "--receive"});
        std::string what = std::string(v.sz) + " binary " + std::to_string(v.telnet_binary) +
                           " segmented " + std::to_string(v.segmented);
        EXPECT_EQ(r.code, 0) << what << "\n" << r.err.toStdString();
        for (auto& [n, d] : batch()) EXPECT_TRUE(readFile(s.dl() / n) == d) << what << " " << n;
        EXPECT_TRUE(r.err.endsWith("Done\n")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("random.bin: 1048576 bytes")) << r.err.toStdString();
    }
}

TEST_F(TransferCliInterop, AutoStartedDownloadThenTheStepsGoOn) {
    Rig s(*peer_);
    s.entry();
    Bytes data = randomBytes(300000, 2);
    writeFile(s.host() / "auto.bin", data);
    auto r = s.run({"--type", "sz -q auto.bin; echo AF''TER^M", "--expect", "AFTER", "--type",
                    "echo NE''XT^M", "--expect", "NEXT"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(s.dl() / "auto.bin") == data);
}

TEST_F(TransferCliInterop, UploadToRz) {
    struct Variant {
        const char* rz;
        int telnet_binary;
        int escape_control;
    };
    // With telnet_binary set the host reads our CR LF as CR: only rz -e gets the file through.
    const Variant variants[] = {{"rz -q -y", 0, 0}, {"rz -q -y -e", 0, 1}, {"rz -q -y -e", 1, 1}};
    for (const Variant& v : variants) {
        Rig s(*peer_);
        static int binary, escape;
        binary = v.telnet_binary;
        escape = v.escape_control;
        s.entry([](SessionEntry& e) {
            e.telnet_binary = int16_t(binary);
            e.zmodem_escape_control = int16_t(escape);
        });
        fs::remove_all(s.host() / "up");
        fs::create_directories(s.host() / "up");
        QStringList files;
        QTemporaryDir mine;
        for (auto& [n, d] : batch()) {
            writeFile(fs::path(mine.path().toStdString()) / n, d);
            files << mine.path() + "/" + QString::fromStdString(n);
        }
        auto r = s.run({"--type", QString("cd up && %1^M").arg(v.rz), "--send", files.join(',')});
        std::string what = std::string(v.rz) + " binary " + std::to_string(v.telnet_binary);
        EXPECT_EQ(r.code, 0) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(readFile(s.host() / "up" / "random.bin") == batch()[0].second) << what;
        EXPECT_TRUE(readFile(s.host() / "up" / "tricky.txt") == batch()[1].second) << what;
        EXPECT_TRUE(r.err.endsWith("Done: Successful\n")) << r.err.toStdString();
    }
}

// Plain rz (no -e) with the entry's escape of control bytes on (the default: a ZSINIT goes out
// and rz answers each repeated ZRINIT's ZSINIT with a ZACK that crosses our ZFILE) and off. The
// random data changes from run to run; its seed is printed when the file comes out wrong.
TEST_F(TransferCliInterop, UploadToPlainRz) {
    const uint32_t seed = std::random_device{}();
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"random.bin", randomBytes(1 << 20, seed)}, {"tricky.txt", kTricky}};
    for (int escape : {-1, 0}) {
        Rig s(*peer_);
        if (escape < 0)
            s.entry();
        else
            s.entry([](SessionEntry& e) { e.zmodem_escape_control = 0; });
        fs::remove_all(s.host() / "up");
        fs::create_directories(s.host() / "up");
        QTemporaryDir mine;
        QStringList paths;
        for (auto& [n, d] : files) {
            writeFile(fs::path(mine.path().toStdString()) / n, d);
            paths << mine.path() + "/" + QString::fromStdString(n);
        }
        auto r = s.run({"--type", "cd up && rz^M", "--send", paths.join(',')});
        std::string what = (escape < 0 ? std::string("default entry") : "escape control off") +
                           ", seed " + std::to_string(seed);
        EXPECT_EQ(r.code, 0) << what << "\n" << r.err.toStdString();
        for (auto& [n, d] : files)
            EXPECT_TRUE(readFile(s.host() / "up" / n) == d) << what << " " << n;
        EXPECT_TRUE(r.err.endsWith("Done: Successful\n")) << r.err.toStdString();
    }
}

TEST_F(TransferCliInterop, SkipExistingAndCrashRecovery) {
    Rig s(*peer_);
    s.entry([](SessionEntry& e) {
        e.zmodem_skip_existing = 1;
        e.zmodem_crash_recover = 1;
    });
    Bytes same = randomBytes(5000, 3), whole = randomBytes(400000, 4), mine(5000, 'm');
    writeFile(s.host() / "same.bin", same);
    writeFile(s.host() / "whole.bin", whole);
    writeFile(s.dl() / "same.bin", mine);
    writeFile(s.dl() / "whole.bin", Bytes(whole.begin(), whole.begin() + 123456));
    auto r = s.run({"--type", "sz -q -r same.bin whole.bin^M", "--receive"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(s.dl() / "same.bin") == mine) << "skipped: same length";
    EXPECT_TRUE(readFile(s.dl() / "whole.bin") == whole) << "resumed after the part there";
}

// The host side dies in the middle of a download (its telnetd killed): what came is on disk as
// sent, the receive ends as a lost connection, and a second download with crash recovery
// (sz -r) adds the rest to the part.
TEST_F(TransferCliInterop, HostKilledMidFileThenResumed) {
    Rig s(*peer_);
    s.entry([](SessionEntry& e) { e.zmodem_crash_recover = 1; });
    const Bytes whole = randomBytes(48 << 20, 6);
    writeFile(s.host() / "big.bin", whole);
    const fs::path pidFile = s.host() / "telnetd.pid", part = s.dl() / "big.bin";
    fs::remove(pidFile);
    QProcess cli;
    orv::test::prepareCliProcess(cli);
    // The shell's parent is the telnetd of this session.
    cli.start(ORVANTA_CLI_PATH,
              s.args({"--type", "echo $PPID >telnetd.pid; sz -q big.bin^M", "--receive"}));
    ASSERT_TRUE(cli.waitForStarted());
    pid_t telnetd = 0;
    QElapsedTimer waited;
    waited.start();
    while (telnetd == 0 && waited.elapsed() < 60000 && cli.state() != QProcess::NotRunning) {
        std::error_code ec;
        if (fs::file_size(part, ec) >= (4u << 20) && !ec) {
            std::ifstream(pidFile) >> telnetd;
            ASSERT_GT(telnetd, 1);
            ::kill(telnetd, SIGKILL);
        } else {
            cli.waitForFinished(2);
        }
    }
    ASSERT_NE(telnetd, 0) << "the download never got going";
    ASSERT_TRUE(cli.waitForFinished(30000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Transfer cancelled: Lost Connection")) << err.toStdString();
    const Bytes got = readFile(part);
    ASSERT_LT(got.size(), whole.size()) << "the download ended before the kill";
    EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin())) << "the part is the start";

    // The host's copy of the part changes: only a download that resumes after the part ends
    // with the original file.
    Bytes changed = whole;
    for (size_t i = 0; i < got.size(); ++i) changed[i] ^= 0xFF;
    writeFile(s.host() / "big.bin", changed);
    auto r = s.run({"--type", "sz -q -r big.bin^M", "--receive"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(part) == whole) << "resumed from " << got.size();
}

TEST_F(TransferCliInterop, CancelByThePeer) {
    Rig s(*peer_);
    s.entry();
    auto r = s.run(
        {"--type", "sleep 1; printf '\\030\\030\\030\\030\\030\\030\\030\\030'^M", "--receive"});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Transfer cancelled: cancel received")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--receive: cancel received")) << r.err.toStdString();
}

}  // namespace
