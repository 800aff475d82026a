// orvanta-cli's XMODEM, YMODEM, Kermit and ASCII transfers through a local telnetd with lrzsz,
// C-Kermit and cat in the shell, both ways, with both Telnet binary settings: the files arrive
// byte for byte (ASCII: as the host's terminal makes them); a peer's cancel and a host that goes
// away mid-file end the transfer with the error's text.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "CliProcess.h"
#include "Peers.h"
#include "book/DefaultEntry.h"
#include "book/EntryFile.h"
#include "xfer/KermitPacket.h"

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

using Files = std::vector<std::pair<std::string, Bytes>>;

// The 1 MiB random file and the tricky one.
const Files& files() {
    static const Files f = {{"random.bin", randomBytes(1 << 20, 11)}, {"tricky.txt", kTricky}};
    return f;
}

// A batch of three small files, for peers that are slow by nature (rx and rb discard their
// terminal input after every answer, so a block that comes before that is lost and costs their
// own time-out of some 6 s) and for rows where the size does not matter.
const Files& smallFiles() {
    static const Files f = {{"random.bin", randomBytes(64 << 10, 12)},
                            {"tricky.txt", kTricky},
                            {"k3.bin", randomBytes(3000, 13)}};
    return f;
}

int binarySetting = 0;

// A data folder with the entry "t" for the peer (Telnet binary as binarySetting, then changed by
// the test), a download folder and a folder of files to send; the files are on both sides.
struct Rig {
    explicit Rig(const orv::test::Peer& peer, const Files& set = files(),
                 const std::function<void(SessionEntry&)>& change = {})
        : peer(peer), set(set) {
        SessionEntry e = orv::book::startupDefaults(home(), {});
        orv::book::LoadDefaultEntry(home(), e);
        orv::book::setText(e.entry_name, "t");
        orv::book::setText(e.host_address, "127.0.0.1");
        e.port = peer.port();
        e.telnet_binary = int16_t(binarySetting);
        if (change) change(e);
        ok = orv::book::writeEntryFile(home() / "t.tel", e) == 0;
        fs::remove_all(host() / "up");
        fs::create_directories(host() / "up");
        for (auto& [n, d] : set) {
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
    // All the files of the set, to send.
    QString mineFiles() const {
        QStringList l;
        for (auto& [n, d] : set) l << mineFile(n);
        return l.join(',');
    }
    // All the names of the set, for the host's command line.
    std::string names() const {
        std::string l;
        for (auto& [n, d] : set) l += (l.empty() ? "" : " ") + n;
        return l;
    }
    orv::test::CliOutput run(const QString& protocol, const QStringList& steps) {
        return orv::test::runOrvantaCli(
            QStringList{"--home", homeDir.path(), "--entry", "t", "--download-dir", dlDir.path(),
                        "--protocol", protocol, "--timeout", "60", "--expect", "$ "} +
                steps,
            {}, 120000);
    }
    const orv::test::Peer& peer;
    const Files& set;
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

QString q(const std::string& s) { return QString::fromStdString(s); }

// sx answers a NAK with checksums, a "C" with CRC; -k sends 1024-byte blocks.
TEST_P(XferCliInterop, XmodemDownloadFromSx) {
    struct Row {
        const char* protocol;
        const char* sx;
        const Files& set;
    };
    const Row rows[] = {{"xmodem", "sx", smallFiles()},
                        {"xmodem-crc", "sx", smallFiles()},
                        {"xmodem-1k", "sx -k", files()}};
    for (const Row& row : rows) {
        for (auto& [n, d] : row.set) {
            SCOPED_TRACE(std::string(row.protocol) + " " + n);
            Rig s(*peer_, row.set);
            ASSERT_TRUE(s.ok);
            fs::path saved = s.mine() / "saved" / "got.bin";
            // NAK is the line-kill character (^U) of the host's terminal until sx has made it
            // raw: the receive starts once sx runs.
            auto r = s.run(row.protocol, {"--type", q(std::string(row.sx) + " " + n + "^M"),
                                          "--sleep", "1000", "--receive", q(saved.string())});
            EXPECT_EQ(r.code, 0) << out(r);
            EXPECT_TRUE(padded(readFile(saved), d, 0x1A));
            EXPECT_TRUE(fs::is_empty(s.dl())) << "the download folder is not used";
            EXPECT_TRUE(r.err.endsWith("Done\n")) << out(r);
        }
    }
}

// rx discards its terminal as it exits, with the ACK of our EOT in it: telnetd tells of the
// discard (Synch), and the send, acknowledged block by block, is done.
TEST_P(XferCliInterop, XmodemUploadToRx) {
    struct Row {
        const char* protocol;
        const char* rx;
    };
    const Row rows[] = {{"xmodem", "rx"}, {"xmodem-crc", "rx -c"}, {"xmodem-1k", "rx -c"}};
    for (const Row& row : rows) {
        for (auto& [n, d] : smallFiles()) {
            SCOPED_TRACE(std::string(row.protocol) + " " + n);
            Rig s(*peer_, smallFiles());
            ASSERT_TRUE(s.ok);
            QElapsedTimer t;
            t.start();
            auto r = s.run(row.protocol, {"--type", q(std::string(row.rx) + " up/" + n + "^M"),
                                          "--send", s.mineFile(n)});
            EXPECT_EQ(r.code, 0) << out(r);
            EXPECT_TRUE(padded(readFile(s.host() / "up" / n), d, 0));
            EXPECT_TRUE(r.err.endsWith("Done: Successful\n")) << out(r);
            EXPECT_LT(t.elapsed(), 45000) << "the end waited for the EOT's answer";
        }
    }
}

// sb sends 128-byte blocks unless -k; with "G" it streams. The batch arrives whole, each file
// cut to its announced length.
TEST_P(XferCliInterop, YmodemDownloadFromSb) {
    struct Row {
        const char* protocol;
        const char* sb;
        const Files& set;
    };
    const Row rows[] = {{"ymodem", "sb -k", files()},
                        {"ymodem", "sb", smallFiles()},
                        {"ymodem-g", "sb", smallFiles()},
                        {"ymodem-g", "sb -k", files()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.protocol) + " " + row.sb);
        Rig s(*peer_, row.set);
        ASSERT_TRUE(s.ok);
        auto r = s.run(row.protocol,
                       {"--type", q(std::string(row.sb) + " " + s.names() + "^M"), "--receive"});
        EXPECT_EQ(r.code, 0) << out(r);
        for (auto& [n, d] : row.set) EXPECT_TRUE(readFile(s.dl() / n) == d) << n;
        const std::string first =
            row.set[0].first + ": " + std::to_string(row.set[0].second.size());
        EXPECT_TRUE(r.err.contains(first.c_str())) << out(r);
    }
}

// rb acknowledges the end-of-batch block and discards its terminal as it exits: the batch is
// done all the same.
TEST_P(XferCliInterop, YmodemUploadToRb) {
    Rig s(*peer_, smallFiles());
    ASSERT_TRUE(s.ok);
    QElapsedTimer t;
    t.start();
    auto r = s.run("ymodem", {"--type", "cd up && rb^M", "--send", s.mineFiles()});
    EXPECT_EQ(r.code, 0) << out(r);
    for (auto& [n, d] : smallFiles()) EXPECT_TRUE(readFile(s.host() / "up" / n) == d) << n;
    EXPECT_TRUE(r.err.endsWith("Done: Successful\n")) << out(r);
    EXPECT_LT(t.elapsed(), 55000) << "the end waited for the end block's answer";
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

std::string upper(std::string s) {
    for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

// The packet sizes, block checks and prefixing C-Kermit and we agree on, both ways, with a batch
// of three files (each announced with its size when long packets are agreed).
TEST_P(XferCliInterop, KermitVariantsBothWays) {
    struct Row {
        const char* name;
        int16_t packet_size;
        int16_t prefix;
        const char* kermit;  // options of the host's kermit
    };
    const Row rows[] = {
        {"9024-byte packets", 9024, 0, "-e 9024"},
        {"short packets, block check 1", 94, 0, "-C 'set block-check 1'"},
        {"7-bit line: parity even, eighth-bit prefixing", 1024, 1, "-p e"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto entry = [&row](SessionEntry& e) {
            e.kermit_packet_size = row.packet_size;
            e.kermit_8bit_prefix = row.prefix;
        };
        {
            Rig s(*peer_, smallFiles(), entry);
            ASSERT_TRUE(s.ok);
            auto r =
                s.run("kermit",
                      {"--type",
                       q("kermit -Y -i -q " + std::string(row.kermit) + " -s " + s.names() + "^M"),
                       "--receive"});
            EXPECT_EQ(r.code, 0) << out(r);
            for (auto& [n, d] : smallFiles()) EXPECT_TRUE(readFile(s.dl() / upper(n)) == d) << n;
        }
        {
            Rig s(*peer_, smallFiles(), entry);
            ASSERT_TRUE(s.ok);
            auto r =
                s.run("kermit",
                      {"--type", q("cd up && kermit -Y -i " + std::string(row.kermit) + " -r^M"),
                       "--expect", "TO RECEIVE", "--send", s.mineFiles()});
            EXPECT_EQ(r.code, 0) << out(r);
            for (auto& [n, d] : smallFiles()) EXPECT_TRUE(readFile(s.host() / "up" / n) == d) << n;
        }
    }
}

// A command line's printf of bytes, each as an octal escape.
std::string printfOf(const Bytes& b) {
    std::string s = "printf '";
    char esc[8];
    for (uint8_t c : b) {
        std::snprintf(esc, sizeof esc, "\\%03o", c);
        s += esc;
    }
    return s + "'";
}

// A Kermit error packet as a peer that gives up sends it.
std::string kermitErrorPacket() {
    Bytes p;
    const std::string text = "Cancelled";
    orv::xfer::kermit::appendPacket(p, 0, 'E', Bytes(text.begin(), text.end()), 1, false);
    p.push_back('\r');
    return printfOf(p);
}

const Files& bigFile() {
    static const Files f = {{"big.bin", randomBytes(8 << 20, 14)}};
    return f;
}

// The peer cancels (a CAN burst, a Kermit error packet) or the host goes away mid-file (telnetd
// killed by the shell it runs): the transfer ends with the error's text, and the part received
// stays.
TEST_P(XferCliInterop, PeerCancelsOrTheHostGoesAway) {
    // Reads what we send for a second without echoing it, then answers.
    const std::string quiet = "stty raw -echo; timeout 1 cat >/dev/null; ";
    const std::string cans = "printf '\\030\\030\\030\\030\\030\\030\\030\\030'";
    auto killedAfter = [](int s) { return "(sleep " + std::to_string(s) + "; kill -9 $PPID) & "; };
    // Asks with "C" (written as \103: the echo of the command line must not start the sender),
    // takes the first block, and cancels.
    const std::string askThenCancel =
        "stty raw -echo; printf '\\103'; timeout 1 cat >/dev/null; " + cans + "; stty sane";
    struct Row {
        const char* name;
        const char* protocol;
        bool send;
        std::string host;
        const char* ending;   // the last line on stderr
        std::string partial;  // the download that must be a part of big.bin
    };
    const Row rows[] = {
        {"XMODEM-1K upload, CAN burst", "xmodem-1k", true, askThenCancel, "Error: cancel received",
         ""},
        {"YMODEM upload, CAN burst", "ymodem", true, askThenCancel, "Error: cancel received", ""},
        {"Kermit upload, error packet", "kermit", true, quiet + kermitErrorPacket() + "; stty sane",
         "Error: cancel received", ""},
        {"Kermit download, error packet", "kermit", false,
         quiet + kermitErrorPacket() + "; stty sane", "Transfer terminated: cancel received", ""},
        // 128-byte blocks: the file takes some seconds.
        {"YMODEM download, host killed", "ymodem", false, killedAfter(1) + "sb big.bin",
         "Transfer terminated: Lost Connection", "big.bin"},
        // C-Kermit takes a second to start; short packets (announced by the entry) are slow.
        {"Kermit download, host killed", "kermit", false,
         killedAfter(3) + "kermit -Y -i -q -s big.bin", "Transfer terminated: Lost Connection",
         "BIG.BIN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig s(*peer_, bigFile(), [](SessionEntry& e) { e.kermit_packet_size = 94; });
        ASSERT_TRUE(s.ok);
        QStringList steps = {"--type", q(row.host + "^M")};
        if (row.send)
            steps << "--send" << s.mineFile("big.bin");
        else
            steps << "--receive";
        auto r = s.run(row.protocol, steps);
        EXPECT_EQ(r.code, 1) << out(r);
        EXPECT_TRUE(r.err.contains(QByteArray(row.ending) + "\n")) << out(r);
        if (row.partial.empty()) continue;
        Bytes part = readFile(s.dl() / row.partial);
        const Bytes& whole = bigFile()[0].second;
        EXPECT_GT(part.size(), 0u);
        EXPECT_LT(part.size(), whole.size());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin())) << "not a part of it";
    }
}

// A text file typed into `cat` on the host: what arrives is the start character, then the lines
// with CR before each LF (or CR alone when LF is stripped), as the host's terminal turns CR into
// a new line; the end character ^D ends cat. With a line delay every line waits.
TEST_P(XferCliInterop, AsciiUploadIntoCat) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + " of the text file\n";
    const Files set = {{"text.txt", Bytes(text.begin(), text.end())}};
    struct Row {
        int16_t strip_lf;
        int16_t line_delay;
    };
    for (const Row row : {Row{1, 0}, Row{0, 20}}) {
        SCOPED_TRACE(std::to_string(row.strip_lf) + " " + std::to_string(row.line_delay));
        Rig s(*peer_, set, [row](SessionEntry& e) {
            e.ascii_strip_lf = row.strip_lf;
            e.ascii_line_delay = row.line_delay;
            e.ascii_end_char = {'^', 'D'};
        });
        ASSERT_TRUE(s.ok);
        QElapsedTimer t;
        t.start();
        auto r = s.run("ascii", {"--type", "cat > up/got.txt^M", "--sleep", "300", "--send",
                                 s.mineFile("text.txt"), "--type", "echo ok-$((40+2))^M",
                                 "--expect", "ok-42"});
        EXPECT_EQ(r.code, 0) << out(r);
        // The start character ^M is the first line, an empty one.
        std::string want = "\n";
        for (char c : text) want += c == '\n' && !row.strip_lf ? "\n\n" : std::string(1, c);
        Bytes got = readFile(s.host() / "up" / "got.txt");
        EXPECT_EQ(std::string(got.begin(), got.end()), want);
        EXPECT_GE(t.elapsed(), 60 * row.line_delay);
    }
}

// The host's output recorded until the end character (^Z), which is kept with it; the host's
// new lines arrive as CR LF.
TEST_P(XferCliInterop, AsciiDownloadUntilTheEndCharacter) {
    const std::string text = "first line\nsecond line\n\ttabbed \x01 line\n";
    const Files set = {{"text.txt", Bytes(text.begin(), text.end())}};
    Rig s(*peer_, set, [](SessionEntry& e) { e.ascii_end_char = {'^', 'Z'}; });
    ASSERT_TRUE(s.ok);
    fs::path saved = s.mine() / "got.txt";
    auto r = s.run("ascii", {"--type", "sleep 1; cat text.txt; printf '\\032'; sleep 1^M",
                             "--sleep", "300", "--receive", q(saved.string())});
    EXPECT_EQ(r.code, 0) << out(r);
    // The echo of the start character (^M) comes first.
    std::string want = "\r\n";
    for (char c : text) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
    want += '\x1a';
    Bytes got = readFile(saved);
    EXPECT_EQ(std::string(got.begin(), got.end()), want);
    EXPECT_TRUE(r.err.endsWith("Done\n")) << out(r);
}

INSTANTIATE_TEST_SUITE_P(TelnetBinary, XferCliInterop, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
