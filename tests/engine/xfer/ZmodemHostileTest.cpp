// Hostile and silent peers: each case ends with its error and no file operation beyond those
// allowed. A scripted peer writes its frames with the engine's own writer.

#include <gtest/gtest.h>

#include "XferTestSupport.h"
#include "xfer/TransferError.h"

namespace orv::xfer::test {
namespace {

using namespace zm;
using Ev = RecordingTransferEvents;

// Scripted sender for a receiver, with a Writer to build the peer's frames. rx is declared last,
// so out, events and files exist before it is constructed with references to them.
struct ReceiverRig {
    // The receive starts at clock 0 in the constructor, so out may already hold the receiver's
    // first output before a test sends anything.
    explicit ReceiverRig(ZmodemOptions o = {}) : rx(out, events, files, o) { rx.start(now); }
    void send(const Bytes& b) { rx.feed(b, now); }
    Bytes hex(int type, Header h = {}) {
        Bytes b;
        w.hexHeader(b, type, h);
        return b;
    }
    // Builds a ZFILE header (the true argument selects the 32-bit CRC form) and its info subpacket
    // ended by ZCRCW; pad appends that many 'x' bytes to make the info longer than its text.
    Bytes fileHeader(std::string_view info_text, size_t pad = 0) {
        Bytes b;
        w.binaryHeader(b, ZFILE, Header{}, true);
        Bytes info(info_text.begin(), info_text.end());
        info.resize(info.size() + pad, 'x');
        w.subpacket(b, info, ZCRCW, true);
        return b;
    }
    // Steps the clock through every deadline until the receiver ends.
    void runOut() {
        // The 1000-step cap keeps a receiver that never ends from hanging the test; each step
        // moves the clock straight to the next deadline and ticks there.
        for (int i = 0; i < 1000 && !rx.isDone(); ++i) {
            now = *rx.nextDeadline();
            rx.tick(now);
        }
    }
    Wire out;
    Ev events;
    MemoryFileOps files;
    Writer w;
    uint64_t now = 0;
    ZmodemReceiver rx;
};

TEST(ZmodemHostile, ReceivedNames) {
    struct Case {
        std::string info;
        std::string created;  // empty: refused
    };
    // The explicit lengths keep the NUL that separates name from size text, e.g.
    // "../../etc/passwd" is 16 bytes, plus the NUL and "10" gives 19.
    const Case cases[] = {
        {std::string("../../etc/passwd\0"
                     "10",
                     19),
         "passwd"},
        {std::string("/abs/path/x.txt\0", 16), "x.txt"},
        {std::string("C:\\win\\y.txt\0", 13), "y.txt"},
        {std::string("..\0", 3), ""},
        {std::string("dir/\0", 5), ""},
        {std::string("ctl\x07name\0", 9), ""},
        {std::string("\0"
                     "5",
                     2),
         ""},
    };
    // Each case gets a fresh rig so one refusal cannot affect the next name.
    for (const auto& c : cases) {
        ReceiverRig rig;
        rig.send(rig.fileHeader(c.info));
        // A refused name must end the receive with kFileOpen before any file operation is logged.
        if (c.created.empty()) {
            EXPECT_EQ(rig.rx.result(), xfer_error::kFileOpen) << c.info;
            EXPECT_TRUE(rig.rx.isDone());
            EXPECT_TRUE(rig.files.log.empty()) << c.info;
            EXPECT_EQ(rig.events.all<Ev::Error>().back().text, "Failed to open file");
        } else {
            EXPECT_FALSE(rig.rx.isDone());
            EXPECT_EQ(rig.files.log, (std::vector<std::string>{"create " + c.created})) << c.info;
        }
    }
}

TEST(ZmodemHostile, OverlongFileHeaderIsRefusedUntilMaxErrors) {
    ReceiverRig rig;
    // At most six overlong headers are sent; the receiver must reach kMaxErrors within them
    // without creating a file, and it reports each one as a CRC error.
    for (int i = 0; i < 6 && !rig.rx.isDone(); ++i) rig.send(rig.fileHeader("long.txt", 1100));
    EXPECT_EQ(rig.rx.result(), xfer_error::kMaxErrors);
    EXPECT_TRUE(rig.files.log.empty());
    EXPECT_EQ(rig.events.all<Ev::Retry>().front().text, "crc error");
}

TEST(ZmodemHostile, GarbageBeforeAHeader) {
    ReceiverRig rig;
    Bytes garbage = randomBytes(10 * 1000 * 1000, 3);
    // '*' and CAN are replaced so the random bytes can neither begin a header nor count toward a
    // cancel.
    for (auto& b : garbage)
        if (b == '*' || b == CAN) b = 'g';
    // Fed in 64 KiB reads, stopping as soon as the receiver ends.
    for (size_t pos = 0; pos < garbage.size() && !rig.rx.isDone(); pos += 65536)
        rig.rx.feed(std::span(garbage.data() + pos, std::min<size_t>(65536, garbage.size() - pos)),
                    rig.now);
    // Every 10000 bytes of garbage is one bad header: the sixth ends the receive.
    EXPECT_EQ(rig.rx.result(), xfer_error::kMaxErrors);
    // The first failed header is reported as a bad character.
    EXPECT_EQ(rig.events.all<Ev::Retry>().front().text, "Bad char");
    EXPECT_TRUE(rig.files.log.empty());
}

TEST(ZmodemHostile, CanStormAndZcommand) {
    ReceiverRig rig;
    // ZCOMMAND is not carried out: the receiver stays running and answers with a ZCOMPL header,
    // which is searched for anywhere in its output.
    rig.send(rig.hex(ZCOMMAND));
    EXPECT_FALSE(rig.rx.isDone());
    Bytes compl_header = rig.hex(ZCOMPL);
    EXPECT_NE(std::search(rig.out.pending.begin(), rig.out.pending.end(), compl_header.begin(),
                          compl_header.end()),
              rig.out.pending.end());
    // Five CAN from the peer end the receive with kCancelReceived.
    rig.send(Bytes(5, CAN));
    EXPECT_EQ(rig.rx.result(), xfer_error::kCancelReceived);
    EXPECT_TRUE(rig.files.log.empty());
    // The receiver's own cancel: five CAN and ZABORT.
    Bytes tail(rig.out.pending.end() - 5 - long(rig.hex(ZABORT).size()), rig.out.pending.end());
    EXPECT_EQ(tail, Bytes(5, CAN) + rig.hex(ZABORT));
}

// A ZDATA with no ZFILE before it has no file to write into, so it ends with kFileOpen and zero
// writes.
TEST(ZmodemHostile, DataWithoutAFileIsRefused) {
    ReceiverRig rig;
    Bytes b;
    rig.w.binaryHeader(b, ZDATA, Header::at(0), true);
    rig.w.subpacket(b, bytesOf("evil"), ZCRCE, true);
    rig.send(b);
    EXPECT_EQ(rig.rx.result(), xfer_error::kFileOpen);
    EXPECT_EQ(rig.files.writeCount(), 0u);
}

TEST(ZmodemHostile, SilentSenderTimesOut) {
    ReceiverRig rig;
    rig.runOut();
    EXPECT_EQ(rig.rx.result(), xfer_error::kMaxErrors);
    EXPECT_EQ(rig.now, 60000u);  // six waits of 10 s
    auto retries = rig.events.all<Ev::Retry>();
    // Five timeouts are reported as retries and the sixth ends the receive; the first carries the
    // text "timeout" and the count 1.
    ASSERT_EQ(retries.size(), 5u);
    EXPECT_EQ(retries[0], (Ev::Retry{"timeout", 1}));
}

TEST(ZmodemHostile, BadEofKeepsWaiting) {
    ReceiverRig rig;
    // ZFILE announces a size of 4 bytes.
    rig.send(
        rig.fileHeader(std::string("f.txt\0"
                                   "4",
                                   7)));
    Bytes b;
    rig.w.binaryHeader(b, ZDATA, Header::at(0), true);
    rig.w.subpacket(b, bytesOf("abcd"), ZCRCE, true);
    // ZEOF at 3 disagrees with the 4 bytes received, so the receiver reports BAD EOF and keeps
    // waiting instead of closing the file.
    rig.w.binaryHeader(b, ZEOF, Header::at(3), true);
    rig.send(b);
    EXPECT_EQ(rig.events.all<Ev::Status>().back().text, "BAD EOF");
    EXPECT_FALSE(rig.rx.isDone());
    Bytes eof;
    // A ZEOF at the true length is accepted and the file holds all four bytes.
    rig.w.binaryHeader(eof, ZEOF, Header::at(4), true);
    rig.send(eof);
    EXPECT_EQ(rig.events.all<Ev::Status>().back().text, "EOF Received");
    EXPECT_EQ(rig.files.files["f.txt"], bytesOf("abcd"));
}

// A scripted receiver for the sender.
struct SenderRig {
    // The file is stored in the constructor body before start, after tx has been constructed, so
    // it is present when the sender begins.
    explicit SenderRig(Bytes data, ZmodemOptions o = {}) : tx(out, events, files, o, {"f.bin"}) {
        files.files["f.bin"] = std::move(data);
        tx.start(now);
    }
    // Pumps until the sender wants no more, so any data it streams in answer to the header is
    // already in out.
    void send(int type, Header h = {}) {
        Bytes b;
        w.hexHeader(b, type, h);
        tx.feed(b, now);
        while (tx.wantsPump()) tx.pump(now);
    }
    Wire out;
    Ev events;
    MemoryFileOps files;
    Writer w;
    uint64_t now = 0;
    ZmodemSender tx;
};

// The headers in what the sender wrote, as (type, position).
std::vector<std::pair<int, uint32_t>> headersIn(const Bytes& wire) {
    // Decodes the sender's output with a HeaderReader and keeps only complete headers; the reader
    // restarts after every result, so bad headers and subpacket bytes are skipped over.
    std::vector<std::pair<int, uint32_t>> out;
    HeaderReader reader;
    reader.start();
    const uint8_t* p = wire.data();
    while (p < wire.data() + wire.size()) {
        int r = reader.feed(p, wire.data() + wire.size(), false);
        if (r >= 0 && r != HeaderReader::kPending) out.emplace_back(r, reader.header().position());
        if (r != HeaderReader::kPending) reader.start();
    }
    return out;
}

// rz sends its ZRINIT twice; with escape control on, each draws a ZSINIT and each ZSINIT a ZACK.
// The second ZACK comes after our ZFILE: it answers the ZSINIT, and the file starts where the
// ZRPOS that follows says, whether the ZACK comes alone or with the ZRPOS in one read.
TEST(ZmodemHostile, ZackForASecondZsinitIsNotTheAnswerToZfile) {
    for (bool together : {false, true}) {
        ZmodemOptions o;
        o.escape_control = true;
        Bytes data = Bytes(3000, 'x');
        SenderRig rig(data, o);
        Bytes init;
        // The flags leave out ESCCTL, so the sender turns escaping on with a ZSINIT after each of
        // the two ZRINITs.
        rig.w.hexHeader(init, ZRINIT, Header{{0, 0, 0, CANFDX | CANOVIO | CANFC32}});
        rig.tx.feed(init + init, rig.now);
        // This ZACK answers the first ZSINIT; the second ZACK, below, arrives after the ZFILE.
        rig.send(ZACK, Header::at(1));
        Bytes ack, rpos;
        rig.w.hexHeader(ack, ZACK, Header::at(1));
        rig.w.hexHeader(rpos, ZRPOS, Header::at(0));
        if (together) {
            rig.tx.feed(ack + rpos, rig.now);
        } else {
            rig.tx.feed(ack, rig.now);
            rig.tx.feed(rpos, rig.now);
        }
        while (rig.tx.wantsPump()) rig.tx.pump(rig.now);
        // One ZRQINIT, two ZSINITs and one ZFILE, then data from 0 and a ZEOF at the full 3000
        // bytes; a second ZFILE or a retry would show the ZACK was taken as the answer to ZFILE.
        const std::vector<std::pair<int, uint32_t>> expected = {
            {ZRQINIT, 0}, {ZSINIT, 0x40000000}, {ZSINIT, 0x40000000},
            {ZFILE, 0},   {ZDATA, 0},           {ZEOF, 3000}};
        EXPECT_EQ(headersIn(rig.out.pending), expected) << "together " << together;
        EXPECT_TRUE(rig.events.all<Ev::Retry>().empty());
        // Closing the session with ZRINIT and ZFIN must leave the sender with result 0.
        rig.send(ZRINIT, Header{{0, 0, 0, CANFDX | CANOVIO | CANFC32 | ESCCTL}});
        rig.send(ZFIN);
        EXPECT_EQ(rig.tx.result(), 0);
    }
}

// What comes in the same read right after the ZRPOS that starts the data is not dropped: five
// CAN cancel before any data goes out, and a second ZRPOS moves the start.
TEST(ZmodemHostile, InputInTheReadOfTheStartingRposIsTaken) {
    for (bool cancel : {true, false}) {
        SenderRig rig(randomBytes(5000, 5));
        rig.send(ZRINIT, Header{{0, 0, 0, CANFC32}});
        Bytes b;
        rig.w.hexHeader(b, ZRPOS, Header::at(0));
        if (cancel)
            b.insert(b.end(), 5, CAN);
        else
            rig.w.hexHeader(b, ZRPOS, Header::at(2000));
        // Cleared so only what this one read produces is checked.
        rig.out.pending.clear();
        rig.tx.feed(b, rig.now);
        while (rig.tx.wantsPump()) rig.tx.pump(rig.now);
        if (cancel) {
            EXPECT_EQ(rig.tx.result(), xfer_error::kCancelReceived);
            EXPECT_LT(rig.out.pending.size(), 100u) << "no file data after the cancel";
        } else {
            // After an interruption the first subpacket waits for its ZACK.
            rig.send(ZACK, Header::at(3024));
            // The ZDATA at 0 was written before the second ZRPOS was taken; 3024 is 1024 bytes
            // past the restart at 2000, where the test's ZACK lets the rest follow.
            const std::vector<std::pair<int, uint32_t>> expected = {
                {ZDATA, 0}, {ZDATA, 2000}, {ZDATA, 3024}, {ZEOF, 5000}};
            EXPECT_EQ(headersIn(rig.out.pending), expected);
            EXPECT_LT(rig.out.pending.size(), 4000u) << "the data sent once, from 2000";
        }
    }
}

TEST(ZmodemHostile, RposLoopsAndRposPastTheEnd) {
    SenderRig loop(randomBytes(5000, 1));
    loop.send(ZRINIT, Header{{0, 0, 0, CANFC32}});
    // Twenty ZRPOS to the same position are more than the sender allows before ending with
    // kMaxErrors.
    for (int i = 0; i < 20 && !loop.tx.isDone(); ++i) loop.send(ZRPOS, Header::at(0));
    EXPECT_EQ(loop.tx.result(), xfer_error::kMaxErrors);

    SenderRig past(randomBytes(5000, 1));
    past.send(ZRINIT, Header{{0, 0, 0, CANFC32}});
    // A position beyond the 5000-byte file is a bad response each time until the error limit ends
    // the send.
    for (int i = 0; i < 20 && !past.tx.isDone(); ++i) past.send(ZRPOS, Header::at(900000));
    EXPECT_EQ(past.tx.result(), xfer_error::kMaxErrors);
    EXPECT_EQ(past.events.all<Ev::Retry>().front().text, "Bad response");
}

TEST(ZmodemHostile, AdvertisedBufferIsHonouredAndClamped) {
    for (uint16_t buffer : {uint16_t(512), uint16_t(60000)}) {
        SenderRig rig(randomBytes(5000, 2));
        // The advertised buffer size goes low byte first in the first two header bytes; 512 is
        // used as given and 60000 is limited to 1024.
        rig.send(ZRINIT, Header{{uint8_t(buffer), uint8_t(buffer >> 8), 0, CANFC32}});
        EXPECT_EQ(rig.tx.blockLength(), buffer == 512 ? 512u : 1024u);
    }
}

TEST(ZmodemHostile, SilentReceiverAndCanStorm) {
    SenderRig silent(randomBytes(10, 3));
    // Up to 100 deadlines with no answer; the sender must end with kMaxErrors well before that.
    for (int i = 0; i < 100 && !silent.tx.isDone(); ++i) {
        silent.now = *silent.tx.nextDeadline();
        silent.tx.tick(silent.now);
    }
    EXPECT_EQ(silent.tx.result(), xfer_error::kMaxErrors);
    EXPECT_EQ(silent.events.all<Ev::Retry>().front().text, "Timeout");
    // The sender's output begins with the "rz\r" line.
    EXPECT_EQ(Bytes(silent.out.pending.begin(), silent.out.pending.begin() + 3), bytesOf("rz\r"));

    SenderRig storm(randomBytes(100000, 4));
    storm.send(ZRINIT, Header{{0, 0, 0, CANFC32}});
    Bytes b;
    storm.w.hexHeader(b, ZRPOS, Header::at(0));
    storm.tx.feed(b, 0);
    // One pump starts streaming the 100000-byte file; eight CAN arriving mid-stream must still
    // cancel.
    storm.tx.pump(0);  // streaming
    storm.tx.feed(Bytes(8, CAN), 0);
    EXPECT_EQ(storm.tx.result(), xfer_error::kCancelReceived);
}

}  // namespace
}  // namespace orv::xfer::test
