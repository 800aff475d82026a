// XMODEM and YMODEM engines against hostile or broken peers, and their time-outs on a fake clock.

#include <gtest/gtest.h>

#include "XmodemTestSupport.h"
#include "xfer/YmodemHeader.h"

namespace orv::xfer::test {
namespace {

using namespace xm;
using P = TransferProtocol;
using Ev = RecordingTransferEvents;

// Builds one framed block, with a 1024-byte payload for STX and 128 bytes otherwise; shorter data
// is zero padded, CRC unless told otherwise.
Bytes block(uint8_t start, uint8_t number, const Bytes& data,
            XmodemCheck check = XmodemCheck::Crc) {
    Bytes out;
    appendXmodemBlock(out, start, number, data, start == STX ? 1024 : 128, check);
    return out;
}

// A well-formed YMODEM block 0: a 128-byte SOH block numbered 0 with CRC.
Bytes header(std::string_view name, uint64_t size) {
    return block(SOH, 0, buildYmodemHeader(name, size));
}

// Block 0 with raw text as its payload, for names and lengths buildYmodemHeader would not produce;
// text is padded or cut to 128 bytes.
Bytes headerData(const std::string& text) {
    Bytes d = bytesOf(text);
    d.resize(128, 0);
    return block(SOH, 0, d);
}

// Three CAN bytes, the abort sequence these receivers are expected to write.
const Bytes kCans = {CAN, CAN, CAN};

// A receiver fed by hand.
struct Rx {
    // Starts the receiver at time 0 and clears its output, so tests see only replies to what they
    // feed, not the opening start byte.
    explicit Rx(P p, int max_errors = 5, std::string target = "saved.bin")
        : options{p, max_errors}, rx(out, events, files, options, std::move(target)) {
        rx.start(0);
        out.all.clear();
    }
    // Every feed uses now; tests set it to move the fake clock.
    void feed(const Bytes& b) { rx.feed(b, now); }
    XmodemOptions options;
    net::RecordingHostOutput out;
    Ev events;
    MemoryFileOps files;
    XmodemReceiver rx;
    uint64_t now = 0;
};

// Each case feeds the same faulty block up to ten times with max_errors 3; the receiver must stop
// after the third fault with the case's code and text.
TEST(XmodemHostile, BadBlocksEndAfterMaxErrorsWithTheirText) {
    struct Case {
        const char* what;
        Bytes bad;
        int code;
        const char* text;
    };
    Bytes good = block(SOH, 1, randomBytes(128, 1));
    Bytes wrong_complement = good;
    // Byte 2 holds the complement of the block number, so one flipped bit breaks the pair; byte 40
    // of bad_crc lies in the payload.
    wrong_complement[2] ^= 0x10;
    Bytes bad_crc = good;
    bad_crc[40] ^= 0x01;
    // "repeat" sends block 0 while block 1 is due, which the receiver treats as a repeat of the
    // previous block.
    const Case cases[] = {
        {"complement", wrong_complement, -13, "Bad sequence error"},
        {"crc", bad_crc, -2, "crc error"},
        {"number", block(SOH, 7, randomBytes(128, 2)), -13, "Bad sequence error"},
        {"repeat", block(SOH, 0, randomBytes(128, 3)), -13, "Bad sequence error"},
    };
    for (const auto& c : cases) {
        Rx r(P::XmodemCrc, 3);
        for (int i = 0; i < 10 && !r.rx.isDone(); ++i) r.feed(c.bad);
        ASSERT_TRUE(r.rx.isDone()) << c.what;
        EXPECT_EQ(r.rx.result(), c.code) << c.what;
        auto retries = r.events.all<Ev::Retry>();
        ASSERT_EQ(retries.size(), 3u) << c.what;
        EXPECT_EQ(retries.back(), (Ev::Retry{c.text, 3}));
        EXPECT_EQ(r.events.all<Ev::Error>().back().text, c.text);
        EXPECT_EQ(r.events.all<Ev::Status>().back().text, "Transfer Cancelled");
        // A repeat is answered with ACK and the other faults with NAK, once per fault, before the
        // three CANs; nothing reaches the file.
        Bytes reply = c.code == -13 && std::string(c.what) == "repeat" ? Bytes{ACK} : Bytes{NAK};
        Bytes expected;
        for (int i = 0; i < 3; ++i) expected = expected + reply;
        EXPECT_EQ(r.out.all, expected + kCans) << c.what;
        EXPECT_TRUE(r.files.files["saved.bin"].empty()) << c.what;
    }
}

// A good block resets the count of XMODEM; an ACKed repeat is not written again.
TEST(XmodemHostile, RepeatIsAcknowledgedNotWritten) {
    // In Xmodem1k mode a second copy of block 1 is ACKed but not appended, and a 128-byte SOH
    // block may follow 1024-byte ones.
    Rx r(P::Xmodem1k);
    Bytes d1 = randomBytes(1024, 4);
    r.feed(block(STX, 1, d1));
    r.feed(block(STX, 1, d1));
    r.feed(block(SOH, 2, bytesOf("tail")));
    r.feed({EOT});
    EXPECT_EQ(r.rx.result(), 0);
    // Four ACKs: block 1, its repeat, block 2 and the EOT.
    EXPECT_EQ(r.out.all, (Bytes{ACK, ACK, ACK, ACK}));
    Bytes tail = bytesOf("tail");
    tail.resize(128, 0);
    // Plain XMODEM carries no length, so the last block's zero padding stays in the file.
    EXPECT_EQ(r.files.files["saved.bin"], d1 + tail);
}

// Names with folder parts keep only their last part; dot, dot-dot, a trailing separator and
// control characters, tab and DEL among them, are refused.
TEST(XmodemHostile, YmodemNamesStayInTheFolder) {
    struct Case {
        std::string name;
        std::optional<std::string> stored;  // nullopt: refused with "file open error"
    };
    const Case cases[] = {
        {"../../etc/passwd", "passwd"},
        {"C:\\dos\\evil.bat", "evil.bat"},
        {"/abs/path.txt", "path.txt"},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"dir/", std::nullopt},
        {"a\x01"
         "b",
         std::nullopt},
        {"tab\there", std::nullopt},
        {"del\x7f", std::nullopt},
    };
    for (const auto& c : cases) {
        Rx r(P::Ymodem);
        // Each name is followed by a zero byte and the length 4, so the 1024-byte block later is
        // cut to its four data bytes.
        r.feed(headerData(c.name + std::string("\0"
                                               "4",
                                               2)));
        // A refused name ends with result -4 before any file operation, and only the CANs are
        // written.
        if (!c.stored) {
            EXPECT_EQ(r.rx.result(), -4) << c.name;
            EXPECT_TRUE(r.files.log.empty()) << c.name;
            EXPECT_EQ(r.out.all, kCans) << c.name;
            EXPECT_EQ(r.events.all<Ev::Error>().back().text, "file open error");
            continue;
        }
        ASSERT_FALSE(r.rx.isDone()) << c.name;
        r.feed(block(STX, 1, bytesOf("data")));
        r.feed({EOT});
        r.feed(header("", 0));
        EXPECT_EQ(r.rx.result(), 0) << c.name;
        ASSERT_EQ(r.files.files.size(), 1u) << c.name;
        EXPECT_EQ(r.files.files.begin()->first, *c.stored);
        EXPECT_EQ(r.files.files.begin()->second, bytesOf("data"));
    }
}

// A valid length smaller than the data cuts the file; zero, 2^40, an overflowing value and a
// non-numeric field all keep the 2048 bytes received.
TEST(XmodemHostile, AnnouncedLengthsCutTheFileAndNeverAllocate) {
    struct Case {
        const char* what;
        std::string length;
        size_t kept;
    };
    const Case cases[] = {{"short", "300", 300},
                          {"exact", "2048", 2048},
                          {"unknown", "0", 2048},
                          {"2^40", "1099511627776", 2048},
                          {"overflow", "99999999999999999999999999", 2048},
                          {"not a number", "x12", 2048}};
    for (const auto& c : cases) {
        Rx r(P::Ymodem);
        // The header payload is "f", a zero byte, then the case's length text, zero padded by
        // headerData.
        r.feed(headerData("f" + std::string(1, '\0') + c.length));
        Bytes data = randomBytes(2048, 5);
        r.feed(block(STX, 1, Bytes(data.begin(), data.begin() + 1024)));
        r.feed(block(STX, 2, Bytes(data.begin() + 1024, data.end())));
        r.feed({EOT});
        r.feed(header("", 0));
        EXPECT_EQ(r.rx.result(), 0) << c.what;
        EXPECT_EQ(r.files.files["f"], Bytes(data.begin(), data.begin() + c.kept)) << c.what;
    }
}

TEST(XmodemHostile, BlockZeroIsCheckedBeforeItEndsTheBatch) {
    Rx r(P::Ymodem);
    Bytes end = header("", 0);
    // Flipping byte 100 breaks the CRC, so the block is NAKed and not taken as the end; the good
    // copy after it ends the batch with result 0.
    end[100] ^= 1;  // damaged: not an end of batch
    r.feed(end);
    EXPECT_FALSE(r.rx.isDone());
    EXPECT_EQ(r.out.all, Bytes{NAK});
    r.feed(header("", 0));
    EXPECT_EQ(r.rx.result(), 0);
}

TEST(XmodemHostile, YmodemGCancelsAtTheFirstFault) {
    Bytes bad = block(STX, 1, randomBytes(1024, 6));
    // Byte 500 lies in the payload, so only the CRC fails.
    bad[500] ^= 1;
    struct Case {
        const char* what;
        Bytes in;
        int code;
    };
    // Codes: -2 for a bad CRC, -7 for bytes that start no block, -13 for block 3 arriving when
    // block 1 is due.
    const Case cases[] = {{"crc", header("g", 5000) + bad, -2},
                          {"junk", header("g", 5000) + bytesOf("junk"), -7},
                          {"sequence", header("g", 5000) + block(STX, 3, bytesOf("x")), -13}};
    for (const auto& c : cases) {
        Rx r(P::YmodemG);
        r.feed(c.in);
        EXPECT_EQ(r.rx.result(), c.code) << c.what;
        // YMODEM-G never NAKs: the only output is the opening 'G', then three CANs at the first
        // fault.
        EXPECT_EQ(r.out.all, Bytes{'G'} + kCans) << c.what;
    }
}

// Before a file's block 0 nothing can be lost: the echo of the host's command line and the CR
// that lrzsz's sb writes between files are passed over.
TEST(XmodemHostile, YmodemGPassesOverBytesBeforeAFile) {
    Rx r(P::YmodemG);
    Bytes a = randomBytes(1024, 8);
    r.feed(bytesOf("sb a b\r\n") + header("a", 1024) + block(STX, 1, a) + Bytes{EOT} +
           bytesOf("\r") + header("b", 3) + block(STX, 1, bytesOf("xyz")) + Bytes{EOT} +
           bytesOf("\r") + header("", 0));
    EXPECT_EQ(r.rx.result(), 0);
    EXPECT_EQ(r.files.files["a"], a);
    EXPECT_EQ(r.files.files["b"], bytesOf("xyz"));
}

// Garbage between blocks is skipped, and what arrives with a bad block is dropped with it.
TEST(XmodemHostile, GarbageIsSkipped) {
    Rx r(P::XmodemCrc);
    Bytes d = randomBytes(128, 7);
    // Text before block 1 and the bytes after it are skipped; block 1 gets the only ACK.
    r.feed(bytesOf("\r\nhost noise\xff") + block(SOH, 1, d) + bytesOf("zz"));
    EXPECT_EQ(r.out.all, Bytes{ACK});
    Bytes bad = block(SOH, 2, d);
    bad[10] ^= 1;
    r.feed(bad + Bytes{EOT});  // the EOT came with the bad block: dropped
    EXPECT_FALSE(r.rx.isDone());
    // The resent block 2 and its EOT finish the transfer, leaving the data twice in the file.
    r.feed(block(SOH, 2, d) + Bytes{EOT});
    EXPECT_EQ(r.rx.result(), 0);
    EXPECT_EQ(r.files.files["saved.bin"], d + d);
}

TEST(XmodemHostile, ReceiverIdleTimeouts) {
    Rx r(P::XmodemCrc, 2);
    // Receiving started at time 0, so the first deadline is one idle period later.
    EXPECT_EQ(r.rx.nextDeadline(), kReceiveIdleMs);
    r.rx.tick(kReceiveIdleMs - 1);
    EXPECT_TRUE(r.out.all.empty());
    r.rx.tick(kReceiveIdleMs);  // no block yet: ask with "C" again
    EXPECT_EQ(r.out.all, Bytes{'C'});
    r.now = 30000;
    r.feed(block(SOH, 1, bytesOf("a")));
    EXPECT_EQ(r.rx.nextDeadline(), 30000 + kReceiveIdleMs) << "data restarts the idle time";
    // After a block has arrived, an idle period is answered with NAK instead of the start byte.
    r.rx.tick(30000 + kReceiveIdleMs);  // after a block: NAK
    EXPECT_EQ(r.out.all, (Bytes{'C', ACK, NAK}));
    r.rx.tick(30000 + 2 * kReceiveIdleMs);
    EXPECT_FALSE(r.rx.isDone()) << "a block resets the count";
    // The third idle period after the block exceeds max_errors 2: no NAK, three CANs, result -8
    // and no further deadline.
    r.rx.tick(30000 + 3 * kReceiveIdleMs);
    EXPECT_EQ(r.rx.result(), -8);
    EXPECT_EQ(r.events.all<Ev::Error>().back().text, "timeout");
    EXPECT_EQ(r.out.all, (Bytes{'C', ACK, NAK, NAK}) + kCans);
    EXPECT_EQ(r.rx.nextDeadline(), std::nullopt);
    EXPECT_EQ(r.events.all<Ev::Retry>().back(), (Ev::Retry{"timeout", 2}));
}

TEST(XmodemHostile, ReceiverCancelAndLostConnection) {
    Rx r(P::Ymodem);
    // A user cancel writes the three CANs and ends with -11.
    r.rx.cancel(5);
    EXPECT_EQ(r.rx.result(), -11);
    EXPECT_EQ(r.out.all, kCans);
    EXPECT_EQ(r.events.all<Ev::Status>().back().text, "user cancelled");

    Rx l(P::Xmodem);
    l.feed(block(SOH, 1, bytesOf("x"), XmodemCheck::Checksum));
    l.out.all.clear();
    // A lost connection writes nothing, ends with -16 and closes the file opened for block 1.
    l.rx.connectionLost(5);
    EXPECT_EQ(l.rx.result(), -16);
    EXPECT_TRUE(l.out.all.empty());
    EXPECT_EQ(l.files.log.back(), "close saved.bin");
}

TEST(XmodemHostile, ReceiverFileFailures) {
    Rx w(P::XmodemCrc);
    // A failed write of block 1 ends with -5 and CANs.
    w.files.fail_write = true;
    w.feed(block(SOH, 1, bytesOf("x")));
    EXPECT_EQ(w.rx.result(), -5);
    EXPECT_EQ(w.out.all, kCans);

    XmodemOptions o{P::XmodemCrc};
    net::RecordingHostOutput out;
    Ev events;
    MemoryFileOps files;
    // A file that cannot be created ends start() at once with -4.
    files.fail_create = true;
    XmodemReceiver rx(out, events, files, o, "x.bin");
    rx.start(0);
    EXPECT_EQ(rx.result(), -4);
    EXPECT_TRUE(out.all.empty()) << "no start byte when the file cannot be made";
}

TEST(XmodemHostile, YmodemKeepBackup) {
    // The third option field keeps a backup: the old report.txt survives as report.bak, its
    // extension replaced.
    XmodemOptions o{P::Ymodem, 5, true};
    net::RecordingHostOutput out;
    Ev events;
    MemoryFileOps files;
    files.files["report.txt"] = bytesOf("old");
    XmodemReceiver rx(out, events, files, o);
    rx.start(0);
    rx.feed(header("report.txt", 3), 0);
    rx.feed(block(STX, 1, bytesOf("new")), 0);
    rx.feed(Bytes{EOT} + header("", 0), 0);
    EXPECT_EQ(rx.result(), 0);
    EXPECT_EQ(files.files["report.bak"], bytesOf("old"));
    EXPECT_EQ(files.files["report.txt"], bytesOf("new"));
}

// ---- senders ----

struct Tx {
    // Stores data as "f" and builds a YMODEM sender for a one-file batch or an XMODEM sender,
    // started at time 0 with max_errors 2.
    explicit Tx(P p, Bytes data, int max_errors = 2) : options{p, max_errors} {
        files.files["f"] = data;
        if (p == P::Ymodem || p == P::YmodemG)
            tx = std::make_unique<YmodemSender>(out, events, files, options,
                                                std::vector<std::string>{"f"});
        else
            tx = std::make_unique<XmodemSender>(out, events, files, options, "f");
        tx->start(0);
    }
    void feed(const Bytes& b) { tx->feed(b, now); }
    XmodemOptions options;
    net::RecordingHostOutput out;
    Ev events;
    MemoryFileOps files;
    std::unique_ptr<TransferEngine> tx;
    uint64_t now = 0;
};

TEST(XmodemHostile, SenderRetriesThenGivesUp) {
    Tx t(P::XmodemCrc, randomBytes(200, 8));
    t.feed({'C'});
    // 'C' asks for CRC, so block 1 carries 128 of the 200 bytes in 133 wire bytes.
    Bytes b1 = t.out.writes.back();
    ASSERT_EQ(b1.size(), 133u);
    t.feed({NAK});
    EXPECT_EQ(t.out.writes.back(), b1);
    t.now = kSenderResponseMs;
    // The clock reaches kSenderResponseMs after the send at 0, so the wait for an answer expires.
    t.tx->tick(t.now);  // a timeout is a retry too
    EXPECT_EQ(t.out.writes.back(), b1);
    // The third fault exceeds max_errors 2: the sender writes two CANs and ends with -8.
    t.feed({NAK});
    EXPECT_EQ(t.tx->result(), -8);
    EXPECT_EQ(t.out.writes.back(), (Bytes{CAN, CAN}));
    auto retries = t.events.all<Ev::Retry>();
    ASSERT_EQ(retries.size(), 2u);
    EXPECT_EQ(retries[0], (Ev::Retry{"NAK Received", 0}));
    EXPECT_EQ(retries[1], (Ev::Retry{"timeout", 0}));
}

// A receiver that asks to start again well after a file's first block went did not get it (rx and
// rb discard their input after asking): that block goes again at once. A start byte that comes
// right after it crossed the block; later blocks are not sent again for it.
TEST(XmodemHostile, StartAskedAgainResendsTheFirstBlock) {
    struct Row {
        const char* what;
        P protocol;
        Bytes before;  // answers before the repeated "C"
        size_t block;  // the length of the block that goes again
    };
    const Row rows[] = {{"XMODEM-CRC block 1", P::XmodemCrc, {'C'}, 133},
                        {"YMODEM block 0", P::Ymodem, {'C'}, 133},
                        {"YMODEM block 1", P::Ymodem, {'C', ACK, 'C'}, 1029}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Tx t(r.protocol, randomBytes(3000, 9));
        t.feed(r.before);
        const size_t writes = t.out.writes.size();
        const Bytes first = t.out.writes.back();
        ASSERT_EQ(first.size(), r.block);
        // Just under kRepeatedStartMs after the send, a 'C' is taken as one that crossed the
        // block.
        t.now = kRepeatedStartMs - 1;
        t.feed({'C'});
        EXPECT_EQ(t.out.writes.size(), writes) << "crossed: not sent again";
        // At 10000 the 'C' counts as a new start request, reported as a NAK retry.
        t.now = 10000;
        t.feed({'C'});
        ASSERT_EQ(t.out.writes.size(), writes + 1);
        EXPECT_EQ(t.out.writes.back(), first);
        EXPECT_EQ(t.events.all<Ev::Retry>().back(), (Ev::Retry{"NAK Received", 0}));
        // In the block 0 row the repeated 'C' is the one that begins the data, so this row stops
        // here.
        if (r.block == 133 && r.protocol == P::Ymodem) continue;  // block 0: "C" starts the data
        t.feed({ACK});
        const size_t next = t.out.writes.size();
        // Once block 1 is ACKed and the next block sent, a late 'C' resends nothing.
        t.now = 30000;
        t.feed({'C'});
        EXPECT_EQ(t.out.writes.size(), next) << "a later block is not sent again for a C";
    }
}

TEST(XmodemHostile, SenderAnswers) {
    {  // no receiver: the start wait ends with "timeout"
        Tx t(P::Xmodem, bytesOf("x"));
        // No start byte by kSenderResponseMs ends with -1 and nothing written.
        EXPECT_EQ(t.tx->nextDeadline(), kSenderResponseMs);
        t.tx->tick(kSenderResponseMs);
        EXPECT_EQ(t.tx->result(), -1);
        EXPECT_TRUE(t.out.all.empty());
    }
    {  // a CAN while blocks go: 3
        Tx t(P::Xmodem, bytesOf("x"));
        // The leading text is ignored and NAK selects checksum blocks of 132 bytes.
        t.feed(bytesOf("junk") + Bytes{NAK});
        ASSERT_EQ(t.out.writes.back().size(), 132u) << "NAK: checksum";
        t.feed({CAN});
        EXPECT_EQ(t.tx->result(), 3);
    }
    {  // EOT is sent again on NAK, at most max_errors + 1 times
        Tx t(P::XmodemCrc, bytesOf("x"), 1);
        // With max_errors 1 the output is the 133-byte block, the EOT, one resent EOT and two
        // CANs.
        t.feed(Bytes{'C', ACK, NAK, NAK});
        EXPECT_EQ(t.tx->result(), -8);
        EXPECT_EQ(t.out.all.size(), 133u + 2 + 2);
    }
    {  // the window closing after a send: three CAN
        Tx t(P::Ymodem, bytesOf("x"));
        // cancel sets -11 without writing; closeCancel later writes the three CANs.
        t.tx->cancel(1);
        EXPECT_EQ(t.tx->result(), -11);
        t.tx->closeCancel(2);
        EXPECT_EQ(t.out.all, kCans);
    }
}

TEST(XmodemHostile, YmodemGSenderStopsOnTwoCan) {
    Tx t(P::YmodemG, randomBytes(1 << 20, 9));
    t.feed({'G'});
    ASSERT_TRUE(t.tx->wantsPump());
    t.tx->pump(0);
    // One pump writes at most kPumpBytes plus the 133-byte block 0, however big the file.
    EXPECT_LE(t.out.all.size(), YmodemSender::kPumpBytes + 133);
    t.feed({'G', CAN, 'x', CAN});
    EXPECT_FALSE(t.tx->isDone()) << "CANs apart mean nothing";
    // Two adjacent CANs end the sender with -10, and it stops asking to be pumped.
    t.feed({CAN, CAN});
    EXPECT_EQ(t.tx->result(), -10);
    EXPECT_FALSE(t.tx->wantsPump());
}

}  // namespace
}  // namespace orv::xfer::test
