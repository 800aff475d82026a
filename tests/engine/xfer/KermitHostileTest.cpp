// The Kermit engines against scripted peers: hostile or broken packets, endless NAKs, silence
// (a fake clock), cancels and error packets from both sides.

#include <gtest/gtest.h>

#include "KermitTestSupport.h"
#include "xfer/TransferError.h"

namespace orv::xfer::test {
namespace {

using Ev = RecordingTransferEvents;
using kermit::PacketReader;

// A packet read back from the output, kept as its sequence number, type letter and decoded data.
// The defaulted == lets EXPECT_EQ compare whole packets.
struct Sent {
    uint8_t seq;
    char type;
    std::string data;
    bool operator==(const Sent&) const = default;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so a failing comparison shows the packets
// as readable text.
void PrintTo(const Sent& s, std::ostream* os) {
    *os << int(s.seq) << " " << s.type << " \"" << s.data << "\"";
}

// The packets an engine wrote, one per write; each is read with the agreed block check, or with
// type 1 (the answer to a send-init).
std::vector<Sent> packetsIn(const std::vector<Bytes>& writes, int check_type = 1) {
    // Each write must hold exactly one packet. A write that reads in neither check type fails the
    // test.
    std::vector<Sent> out;
    for (const Bytes& w : writes) {
        bool read = false;
        // The agreed check type is tried first and type 1 second, because the answer to a
        // send-init goes out before the agreed check applies.
        for (int type : {check_type, 1}) {
            PacketReader reader;
            reader.setCheckType(type);
            // The 10000 limit keeps the reader from refusing the long packets that some tests send
            // on purpose.
            reader.setLimit(10000);
            const uint8_t* p = w.data();
            // Only a complete packet counts. Any other reader result moves on to the next check
            // type.
            if (reader.feed(p, w.data() + w.size()) != PacketReader::kPacket) continue;
            out.push_back({reader.seq(), char(reader.type()),
                           std::string(reader.data().begin(), reader.data().end())});
            read = true;
            break;
        }
        EXPECT_TRUE(read) << "a write that is no packet";
    }
    return out;
}

// A receiver with a scripted sender.
struct ReceiverFixture {
    // rx is declared last, so out, events, files and now exist before it is built. It starts at
    // time 5000, which sends NAK 0 straight away.
    explicit ReceiverFixture(KermitOptions o = {}) : rx(out, events, files, o) { rx.start(now); }
    void feed(const Bytes& b) { rx.feed(b, now); }
    // A plain send-init: short packets, block check 1.
    void sendInit() { feed(kermitPacket(0, 'S', "~* @-#N1 ")); }
    // Every write is parsed again on each call, with block check 1.
    std::vector<Sent> sent() const { return packetsIn(out.writes); }
    Sent last() const { return sent().back(); }
    net::RecordingHostOutput out;
    RecordingTransferEvents events;
    MemoryFileOps files;
    uint64_t now = 5000;
    KermitReceiver rx;
};

// Directory parts are dropped and "##" decodes to "#". Names that end up empty, "." or "..", or
// that decode to a control character or DEL, are refused. A refusal ends the transfer with
// kFileOpen and sends an E packet with sequence 1 and no data, before any file operation.
TEST(KermitHostile, ReceivedNamesAreCheckedBeforeAnyFileOperation) {
    struct Case {
        std::string wire_name;  // as the F packet carries it (prefixed)
        std::string stored;     // empty: refused
    };
    const Case cases[] = {
        {"../../etc/passwd", "passwd"},
        {"/etc/shadow", "shadow"},
        {"C:\\\\dl\\\\evil.txt", "evil.txt"},
        {"dir/Mixed.Case", "Mixed.Case"},
        {"a##b.txt", "a#b.txt"},  // prefixed like data
        {"..", ""},
        {"a/..", ""},
        {".", ""},
        {"", ""},
        {"x/", ""},
        {"bad#Aname", ""},
        {"tab#Iname", ""},
        {"del#?", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire_name);
        ReceiverFixture f;
        f.sendInit();
        f.feed(kermitPacket(1, 'F', c.wire_name));
        // An empty `stored` marks a name that must be refused.
        if (c.stored.empty()) {
            EXPECT_EQ(f.rx.result(), xfer_error::kFileOpen);
            EXPECT_TRUE(f.rx.isDone());
            EXPECT_TRUE(f.files.log.empty());
            EXPECT_EQ(f.last(), (Sent{1, 'E', ""}));
            EXPECT_EQ(f.events.all<Ev::Status>().back().text, "Transfer Cancelled");
        } else {
            EXPECT_FALSE(f.rx.isDone());
            EXPECT_EQ(f.files.log, std::vector<std::string>{"create " + c.stored});
            EXPECT_EQ(f.last(), (Sent{1, 'Y', ""}));
        }
    }
}

// A packet longer than the agreed length counts as bad, even though its check passes. A run of
// such packets ends the transfer, and nothing reaches the file.
TEST(KermitHostile, PacketsLongerThanAgreedAreBadPackets) {
    struct Case {
        const char* name;
        std::string init;  // the sender's send-init data
        size_t data;       // data bytes of the long packet sent after it
        bool taken;
    };
    // Under the 1024 agreement, up to 1024 + kLengthSlack - 2 data bytes are taken, and one byte
    // more is refused.
    const Case cases[] = {
        {"short packets agreed", "~* @-#N1 ", 200, false},
        {"long agreed at 1024: 1024 + slack", "~* @-#N2 * *j", 1024 + KermitLink::kLengthSlack - 2,
         true},
        {"long agreed at 1024: one more", "~* @-#N2 * *j", 1024 + KermitLink::kLengthSlack - 1,
         false},
        {"long agreed at 230", "~* @-#N2 * \"H", 300, false},
        {"peer asks for more than ours", "~* @-#N2 * ~~", 1100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverFixture f;
        f.feed(kermitPacket(0, 'S', c.init));
        // Later packets are built with whatever check type the receiver settled on after the
        // send-init.
        int check = f.rx.params().check_type;
        f.feed(kermitPacket(1, 'F', "f.bin", check));
        Bytes bad = kermitPacket(2, 'D', std::string(c.data, 'x'), check, true);
        // Six copies make five "bad packet" retries, and the sixth copy ends the transfer with
        // kMaxErrors.
        for (int i = 0; i < 6; ++i) f.feed(bad);
        if (c.taken) {
            EXPECT_FALSE(f.rx.isDone());
            EXPECT_EQ(f.files.files["f.bin"].size(), c.data);
            continue;
        }
        EXPECT_EQ(f.rx.result(), xfer_error::kMaxErrors);
        EXPECT_EQ(f.events.all<Ev::Retry>().size(), 5u);
        EXPECT_EQ(f.events.all<Ev::Retry>()[0], (Ev::Retry{"bad packet", 1}));
        EXPECT_EQ(f.events.all<Ev::Error>().back().text, "bad packet");
        EXPECT_TRUE(f.files.files["f.bin"].empty());
        auto sent = packetsIn(f.out.writes, check);
        EXPECT_EQ(sent[3], (Sent{2, 'N', ""}));  // after NAK 0, ACK S, ACK F
        EXPECT_EQ(sent.back().type, 'E');
    }
}

// The receiver answers an out-of-order packet with a NAK for the number it expects. It ACKs a
// repeat again, so a lost ACK is recovered. Only the B packet ends the transfer.
TEST(KermitHostile, ReceiverAnswers) {
    ReceiverFixture f;
    EXPECT_EQ(f.sent(), (std::vector<Sent>{{0, 'N', ""}}));
    f.sendInit();
    f.feed(kermitPacket(1, 'F', "f.txt"));
    f.feed(kermitPacket(2, 'A', "!\"12"));
    // #M and #J decode to CR and LF, so the file gets "ab\r\n".
    f.feed(kermitPacket(3, 'D', "ab#M#J"));
    f.feed(kermitPacket(3, 'D', "ab#M#J"));  // again: its ACK was lost
    f.feed(kermitPacket(5, 'D', "zz"));      // out of order
    f.feed(kermitPacket(4, 'D', "cd"));
    // The receiver answers the sender's NAK 5 with its own NAK 5, counted as a bad packet.
    f.feed(kermitPacket(5, 'N', ""));  // a NAK is no end of the transfer
    f.feed(kermitPacket(5, 'Z', ""));
    EXPECT_FALSE(f.rx.isDone());
    f.feed(kermitPacket(6, 'B', ""));
    EXPECT_TRUE(f.rx.isDone());
    EXPECT_EQ(f.rx.result(), 0);
    EXPECT_EQ(f.files.files["f.txt"], bytesOf("ab\r\ncd"));
    // The repeated D 3 is ACKed again, D 5 draws NAK 4, D 4 is ACKed, the sender's NAK gets NAK 5,
    // and Z 5 and B 6 are ACKed.
    const std::vector<Sent> expected = {
        {0, 'N', ""}, {0, 'Y', "~* @-#N1  "}, {1, 'Y', ""}, {2, 'Y', ""},
        {3, 'Y', ""}, {3, 'Y', ""},           {4, 'N', ""}, {4, 'Y', ""},
        {5, 'N', ""}, {5, 'Y', ""},           {6, 'Y', ""}};
    EXPECT_EQ(f.sent(), expected);
    EXPECT_EQ(f.events.all<Ev::FileSize>(), (std::vector<Ev::FileSize>{{"11264 appx."}}));
    EXPECT_EQ(f.events.all<Ev::Status>(), (std::vector<Ev::Status>{{"Bad sequence number"}}));
    // The retry count is not reset by the good D 4 between errors, so it climbs 1, 2, 3 over the
    // whole run.
    EXPECT_EQ(f.events.all<Ev::Retry>(),
              (std::vector<Ev::Retry>{
                  {"Bad sequence error", 1}, {"Bad sequence error", 2}, {"bad packet", 3}}));
}

// Each block sets up a new receiver and fails it in one way.
TEST(KermitHostile, ReceiverFailures) {
    {
        // An error packet from the sender: its text is shown, nothing is sent back.
        ReceiverFixture f;
        f.sendInit();
        f.feed(kermitPacket(1, 'E', "Disk full"));
        EXPECT_EQ(f.rx.result(), xfer_error::kCancelReceived);
        EXPECT_EQ(f.events.all<Ev::Error>(), (std::vector<Ev::Error>{{"Disk full"}}));
        // The last packet is still the ACK of the send-init, so nothing answers an E packet.
        EXPECT_EQ(f.sent().back().type, 'Y');
    }
    {
        // Data before any file header.
        ReceiverFixture f;
        f.sendInit();
        f.feed(kermitPacket(1, 'D', "data"));
        EXPECT_EQ(f.last(), (Sent{1, 'N', ""}));
        EXPECT_TRUE(f.files.log.empty());
    }
    {
        ReceiverFixture f;
        f.files.fail_create = true;
        f.sendInit();
        f.feed(kermitPacket(1, 'F', "f"));
        EXPECT_EQ(f.rx.result(), xfer_error::kFileOpen);
        EXPECT_EQ(f.last(), (Sent{1, 'E', ""}));
    }
    {
        ReceiverFixture f;
        f.sendInit();
        f.feed(kermitPacket(1, 'F', "f"));
        f.files.fail_write = true;
        // The write failure is turned on only after the file was created, so the create itself
        // succeeds.
        f.feed(kermitPacket(2, 'D', "data"));
        EXPECT_EQ(f.rx.result(), xfer_error::kFileWrite);
        EXPECT_EQ(f.last(), (Sent{2, 'E', ""}));
        EXPECT_EQ(f.files.log.back(), "close f");
    }
    {
        // The user's cancel: an error packet with the last sequence number received.
        ReceiverFixture f;
        f.sendInit();
        f.feed(kermitPacket(1, 'F', "f"));
        // The E packet carries sequence 1, the number of the F packet received last.
        f.rx.cancel(f.now);
        EXPECT_EQ(f.rx.result(), xfer_error::kUserCancelled);
        EXPECT_EQ(f.last(), (Sent{1, 'E', ""}));
    }
    {
        ReceiverFixture f;
        f.sendInit();
        size_t before = f.out.all.size();
        // A lost connection writes nothing more.
        f.rx.connectionLost(f.now);
        EXPECT_EQ(f.rx.result(), xfer_error::kConnectionLost);
        EXPECT_EQ(f.out.all.size(), before);
    }
}

// A long packet whose LENX points past what comes: the wait ends with the idle timeout, the
// last answer is sent again and the packet sent again whole is taken.
TEST(KermitHostile, LengthPastTheDataEndsInTheIdleTimeout) {
    // The send-init agrees on long packets with check type 2.
    ReceiverFixture f;
    f.feed(kermitPacket(0, 'S', "~* @-#N2 * *j"));
    f.feed(kermitPacket(1, 'F', "f", 2));
    Bytes whole = kermitPacket(2, 'D', std::string(500, 'x'), 2, true);
    // Only 40 bytes of the 500-byte packet arrive, so the reader waits for the rest.
    f.feed(Bytes(whole.begin(), whole.begin() + 40));
    EXPECT_EQ(packetsIn(f.out.writes, 2).size(), 3u);
    // At this point only NAK 0, ACK S and ACK F have gone out.
    f.now = *f.rx.nextDeadline();
    f.rx.tick(f.now);
    // The timeout sends the last answer, ACK 1, again. The whole packet that follows is then
    // taken, so the partial one did not stay in the reader.
    EXPECT_EQ(packetsIn(f.out.writes, 2).back(), (Sent{1, 'Y', ""}));
    f.feed(whole);
    EXPECT_EQ(packetsIn(f.out.writes, 2).back(), (Sent{2, 'Y', ""}));
    EXPECT_EQ(f.files.files["f"], Bytes(500, 'x'));
}

// The idle wait is 27000 ms. Each of the first five timeouts sends NAK 0 again and records a
// retry, and the sixth ends with kMaxErrors and an E 0.
TEST(KermitHostile, ReceiverIdleTimeout) {
    ReceiverFixture f;
    // The wait starts from the start time, 5000, so the deadline is 32000.
    EXPECT_EQ(f.rx.nextDeadline(), f.now + 27000);
    f.now += 26999;
    f.rx.tick(f.now);
    EXPECT_EQ(f.sent().size(), 1u);
    // Before the noise, one millisecond short of the deadline, only the first NAK has been sent.
    f.feed(bytesOf("noise"));  // input of any kind restarts the wait
    EXPECT_EQ(f.rx.nextDeadline(), f.now + 27000);
    for (int i = 1; i <= 5; ++i) {
        f.now = *f.rx.nextDeadline();
        f.rx.tick(f.now);
        EXPECT_EQ(f.sent().size(), size_t(1 + i));  // the NAK again
        EXPECT_EQ(f.events.all<Ev::Retry>().back(), (Ev::Retry{"timeout", i}));
    }
    // After the sixth timeout no deadline remains.
    f.now = *f.rx.nextDeadline();
    f.rx.tick(f.now);
    EXPECT_EQ(f.rx.result(), xfer_error::kMaxErrors);
    EXPECT_EQ(f.events.all<Ev::Error>().back().text, "timeout");
    EXPECT_EQ(f.last(), (Sent{0, 'E', ""}));
    EXPECT_FALSE(f.rx.nextDeadline());
}

// A sender with a scripted receiver.
struct SenderFixture {
    // The file at /up/f.bin is 3000 random bytes. start is left to the test, so options and files
    // can be changed first.
    explicit SenderFixture(KermitOptions o = {}, std::vector<std::string> paths = {"/up/f.bin"})
        : tx(out, events, files, o, std::move(paths)) {
        files.files["/up/f.bin"] = randomBytes(3000, 1);
    }
    void start() { tx.start(now); }
    void feed(const Bytes& b) { tx.feed(b, now); }
    std::vector<Sent> sent(int check = 1) const { return packetsIn(out.writes, check); }
    net::RecordingHostOutput out;
    RecordingTransferEvents events;
    MemoryFileOps files;
    uint64_t now = 5000;
    KermitSender tx;
};

// Each NAK 0 makes the sender send its S packet again. The sixth NAK exceeds the retry limit, and
// the loop stops feeding once the sender is done.
TEST(KermitHostile, EndlessNaks) {
    SenderFixture f;
    f.start();
    for (int i = 0; i < 10 && !f.tx.isDone(); ++i) f.feed(kermitPacket(0, 'N', ""));
    EXPECT_EQ(f.tx.result(), xfer_error::kMaxErrors);
    auto sent = f.sent();
    ASSERT_EQ(sent.size(), 7u);  // the send-init, five times again, the error packet
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sent[size_t(i)].type, 'S');
    EXPECT_EQ(sent[6], (Sent{0, 'E', ""}));
    EXPECT_EQ(f.events.all<Ev::Retry>().back(), (Ev::Retry{"NAK/BAD packet", 5}));
    EXPECT_EQ(f.events.all<Ev::Error>().back().text, "NAK/BAD packet received");
}

// Before the peer's parameters arrive, the sender waits 10000 ms. Five timeouts resend, and the
// sixth ends with kTimeout and an E packet.
TEST(KermitHostile, SenderTimeouts) {
    {
        SenderFixture f;
        f.start();
        EXPECT_EQ(f.tx.nextDeadline(), f.now + 10000);
        for (int i = 1; i <= 5; ++i) {
            f.now = *f.tx.nextDeadline();
            f.tx.tick(f.now);
            EXPECT_EQ(f.events.all<Ev::Retry>().back(), (Ev::Retry{"timeout", i}));
            EXPECT_EQ(f.sent().size(), size_t(1 + i));
        }
        f.now = *f.tx.nextDeadline();
        f.tx.tick(f.now);
        EXPECT_EQ(f.tx.result(), xfer_error::kTimeout);
        EXPECT_EQ(f.sent().back().type, 'E');
    }
    // The peer's TIME: 0 is 10 s, 75 is 60 s; the next transfer may start from it.
    for (auto [time, seconds] : {std::pair{' ', 10}, {'k', 60}, {'%', 5}}) {
        SenderFixture f;
        f.start();
        // TIME is the second send-init byte, decoded by subtracting 32. ' ' is 0 and gives 10 s,
        // 'k' is 75 and gives 60 s, and '%' is 5 and is kept as 5 s.
        f.feed(kermitPacket(0, 'Y', std::string("~") + time + " @-#N1 "));
        EXPECT_EQ(f.sent().back().type, 'F');
        EXPECT_EQ(f.tx.nextDeadline(), f.now + uint64_t(seconds) * 1000);
        EXPECT_EQ(f.tx.peerTimeout(), seconds);
    }
}

TEST(KermitHostile, SenderStopsWhenTheReceiverSaysSo) {
    struct Case {
        const char* name;
        Bytes answer;  // to the first data packet
    };
    const Case cases[] = {
        {"error packet", kermitPacket(3, 'E', "No space")},
        {"cancel this file", kermitPacket(3, 'Y', "X")},
        {"cancel the batch", kermitPacket(3, 'Y', "Z")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SenderFixture f;
        f.start();
        // The ACKs for sequences 0 to 2 bring the sender to its first data packet, sequence 3.
        f.feed(kermitPacket(0, 'Y', "~* @-#N1 "));
        f.feed(kermitPacket(1, 'Y', ""));
        f.feed(kermitPacket(2, 'Y', ""));
        ASSERT_EQ(f.sent().back().type, 'D');
        // An E packet, and an ACK carrying X or Z, both end the send with kCancelReceived.
        f.feed(c.answer);
        EXPECT_EQ(f.tx.result(), xfer_error::kCancelReceived);
    }
}

TEST(KermitHostile, SenderCancelAndReadErrors) {
    {
        SenderFixture f;
        f.start();
        f.feed(kermitPacket(0, 'Y', "~* @-#N1 "));
        // After the S packet and the F packet, a cancel sends Z and then E, both with sequence 1.
        f.tx.cancel(f.now);
        EXPECT_EQ(f.tx.result(), xfer_error::kUserCancelled);
        auto sent = f.sent();
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_EQ(sent[2], (Sent{1, 'Z', ""}));
        EXPECT_EQ(sent[3], (Sent{1, 'E', ""}));
        EXPECT_EQ(f.events.all<Ev::Error>().back().text, "Cancelling transfer");
        // closeCancel adds three CAN bytes as a raw write of their own, after the E packet.
        f.tx.closeCancel(f.now);
        EXPECT_EQ(f.out.writes.back(), (Bytes{0x18, 0x18, 0x18}));
    }
    {
        // A file that cannot be read halfway is an error, never a short file sent as whole.
        struct FailingReads : MemoryFileOps {
            // The first read, at offset 0, returns at most 100 bytes, and any later offset fails.
            std::optional<size_t> read(std::string_view path, uint64_t offset,
                                       std::span<uint8_t> into) override {
                if (offset > 0) return std::nullopt;
                return MemoryFileOps::read(path, offset, into.first(100));
            }
        };
        FailingReads files;
        files.files["f"] = randomBytes(3000, 2);
        net::RecordingHostOutput out;
        RecordingTransferEvents events;
        KermitSender tx(out, events, files, {}, {"f"});
        tx.start(0);
        tx.feed(kermitPacket(0, 'Y', "~* @-#N1 "), 0);
        // The ACKs step the sender through its packets until it needs a second read, and that read
        // fails.
        for (uint8_t seq = 1; seq < 5; ++seq) tx.feed(kermitPacket(seq, 'Y', ""), 0);
        EXPECT_EQ(tx.result(), xfer_error::kFileRead);
        EXPECT_EQ(events.all<Ev::Error>().back().text, "Failed to read file");
        EXPECT_EQ(packetsIn(out.writes).back().type, 'E');
    }
    {
        // The file is missing, so the sender fails in start with kFileOpen.
        SenderFixture f({}, {"/up/missing"});
        f.start();
        EXPECT_EQ(f.tx.result(), xfer_error::kFileOpen);
        EXPECT_EQ(f.events.all<Ev::Error>().back().text, "File open error");
    }
}

}  // namespace
}  // namespace orv::xfer::test
