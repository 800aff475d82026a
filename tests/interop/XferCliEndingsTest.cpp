// orvanta-cli through a local telnetd, with both Telnet binary settings: ASCII transfers with
// cat and printf in the host's shell (what arrives is what the host's terminal makes of it), and
// transfers that end early: a peer's cancel and a host that goes away mid-file end with the
// error's text.
#include <QElapsedTimer>
#include <cstdio>

#include "XferCliRig.h"
#include "xfer/KermitPacket.h"

using namespace orv::test::xfercli;

namespace {

class XferCliEndings : public XferCliSuite {};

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
TEST_P(XferCliEndings, PeerCancelsOrTheHostGoesAway) {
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
TEST_P(XferCliEndings, AsciiUploadIntoCat) {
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
TEST_P(XferCliEndings, AsciiDownloadUntilTheEndCharacter) {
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

INSTANTIATE_TEST_SUITE_P(TelnetBinary, XferCliEndings, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
