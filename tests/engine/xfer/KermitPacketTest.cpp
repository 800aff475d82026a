/*
 * Checks the Kermit packet layer against bytes taken from C-Kermit: type 1 and type 2 block
 * checks, the long-packet header, control and eighth-bit prefixing with its inverse, and
 * PacketReader's framing. The reader tests feed one stream through readAll in chunks split at
 * every point. The reader must therefore keep partial-packet state between feed calls and report
 * the same results however the input is cut. Each hostile header is followed by a good packet,
 * which shows that the reader recovers at the next MARK.
 */
#include <gtest/gtest.h>

#include "KermitTestSupport.h"

namespace orv::xfer::test {
namespace {

using namespace kermit;

// C-Kermit's send-init and a default receiver's answer, as seen on the wire.
const Bytes kCkermitS = bytesOf("\x01\x39 S~/ @-#Y3~^>J)0___N\"U1AH\r");
const Bytes kCkermitAck = bytesOf("\x01\x39 Y~/ @-#Y3~^>J)0___J\"U1AJ\r");

TEST(KermitPacket, BlockChecks) {
    // Type 1 over LEN..DATA, as C-Kermit computes it.
    EXPECT_EQ(check1(std::span(kCkermitS.data() + 1, kCkermitS.size() - 3)), 'H');
    EXPECT_EQ(check1(std::span(kCkermitAck.data() + 1, kCkermitAck.size() - 3)), 'J');
    // The header check of C-Kermit's first long data packet (SEQ 3, LENX 42*95+10).
    EXPECT_EQ(check1(bytesOf(" #DJ*")), '^');
    // Type 2: LEN SEQ TYPE of an empty ACK sum to 157 = 2 * 64 + 29.
    Bytes ack2;
    // LEN '$' is 4: SEQ, TYPE and two check characters, since an empty ACK has no data; the sum
    // 157 goes out as '"' (2) and '=' (29).
    appendPacket(ack2, 0, 'Y', {}, 2, false);
    EXPECT_EQ(ack2, bytesOf("\x01$ Y\"="));
    Bytes ack1;
    // With check type 1, LEN drops to '#' (3) and a single check character over LEN, SEQ and TYPE
    // follows.
    appendPacket(ack1, 0, 'Y', {}, 1, false);
    EXPECT_EQ(ack1, bytesOf("\x01# Y") + Bytes{check1(bytesOf("# Y"))});
}

TEST(KermitPacket, LongPacketLayout) {
    Bytes data(1000, 'x');
    Bytes p;
    appendPacket(p, 5, 'D', data, 2, true);
    // Seven header bytes (MARK, LEN, SEQ, TYPE, two LENX digits and the header check), the data,
    // then the two-byte type 2 check.
    ASSERT_EQ(p.size(), 7u + 1000 + 2);
    // n = 1002 = 10 * 95 + 52.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 6), bytesOf("\x01 %D*T"));
    // The header check is a type 1 check over LEN through LENX2, whatever block check the packet
    // uses.
    EXPECT_EQ(p[6], check1(bytesOf(" %D*T")));
}

TEST(KermitPacket, Prefixing) {
    // As the cases show, a default Quoting prefixes controls with '#' and, once eight_bit is set,
    // bit 7 with '&'.
    Quoting off, on;
    on.eight_bit = true;
    struct Case {
        uint8_t byte;
        const Quoting& q;
        std::string_view wire;
    };
    // For example, 0x8D with prefixing becomes '&', '#', 'M' (0x0D with bit 6 flipped); without
    // it, the control prefix keeps bit 7 and gives '#' 0xCD. A prefix character is itself
    // prefixed, also when its low seven bits come with bit 7 set, as in 0xA3.
    const Case cases[] = {
        {0x8D, on, "&#M"}, {0x8D, off, "#\xCD"}, {'#', on, "##"},      {'#', off, "##"},
        {'&', on, "#&"},   {'&', off, "&"},      {0x01, off, "#A"},    {0x00, off, "#@"},
        {0x7F, off, "#?"}, {0xFF, on, "&#?"},    {0xFF, off, "#\xBF"}, {0xA3, off, "#\xA3"},
        {0xA3, on, "&##"}, {0xA6, on, "&#&"},    {0xC1, on, "&A"},     {0xC1, off, "\xC1"},
        {'~', on, "~"},    {' ', off, " "},      {0x9B, off, "#\xDB"}, {0x1B, on, "#["},
    };
    for (const auto& c : cases) {
        Bytes out;
        encodeByte(out, c.byte, c.q);
        EXPECT_EQ(out, bytesOf(c.wire)) << int(c.byte) << " prefix " << c.q.eight_bit;
        Bytes back;
        // Each encoding must decode back to its single original byte.
        decode(out, c.q, back);
        EXPECT_EQ(back, Bytes{c.byte}) << int(c.byte);
    }
    // Every byte round-trips with other prefix characters too.
    Quoting other{'%', '`', true};
    // All 256 encodings are concatenated and decoded as one stream, also with '%' and '`' as the
    // prefix characters.
    for (const Quoting* q : {&off, &on, &other}) {
        Bytes all(256), wire, back;
        for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
        for (uint8_t b : all) encodeByte(wire, b, *q);
        // No encoded byte may be a MARK, and with eighth-bit prefixing no encoded byte may carry
        // bit 7.
        for (uint8_t b : wire) EXPECT_TRUE(b != kMark && (!q->eight_bit || b < 0x80));
        decode(wire, *q, back);
        EXPECT_EQ(back, all);
    }
    // Bytes a peer leaves unprefixed are stored as they are; a prefix at the end is dropped.
    Bytes back;
    decode(bytesOf("\x07\x09\x1b\xe9#"), on, back);
    EXPECT_EQ(back, bytesOf("\x07\x09\x1b\xe9"));
}

// One result as readAll records it; seq, type and data stay zero and empty unless result is
// kPacket.
struct Read {
    int result;
    uint8_t seq = 0;
    uint8_t type = 0;
    Bytes data;
    bool operator==(const Read&) const = default;
};

// Lets gtest print a Read in failure messages.
void PrintTo(const Read& r, std::ostream* os) {
    *os << r.result << " " << int(r.seq) << " " << char(r.type) << " len " << r.data.size();
}

// Feeds each chunk until it is used up; feed must advance p past what it consumed, and kPending
// sends the loop on to the next chunk. Packet data is copied at once so the record does not rest
// on the reader's buffer after later feeds.
std::vector<Read> readAll(PacketReader& reader, const std::vector<Bytes>& chunks) {
    std::vector<Read> out;
    for (const Bytes& c : chunks) {
        const uint8_t* p = c.data();
        const uint8_t* end = p + c.size();
        while (p < end) {
            int r = reader.feed(p, end);
            if (r == PacketReader::kPending) break;
            if (r == PacketReader::kPacket)
                out.push_back({r, reader.seq(), reader.type(),
                               Bytes(reader.data().begin(), reader.data().end())});
            else
                out.push_back({r, 0, 0, {}});
        }
    }
    return out;
}

TEST(KermitPacketReader, EverySplit) {
    Bytes big = randomBytes(3000, 1);
    for (auto& b : big) b = uint8_t(' ' + b % 95);  // encoded data is printable
    Bytes stream =
        bytesOf("noise\r\n") + kCkermitS + bytesOf("\x01\x39 S~/ @-#Y3~^>J)0___N\"U1AX\r");
    stream = stream + kermitPacket(1, 'D', "hello #M", 2);
    // Stray bytes between packets, then a 3000-byte long packet within the limit of 4000 set
    // below.
    stream = stream + bytesOf("\xff\xfe") +
             kermitPacket(2, 'D', std::string(big.begin(), big.end()), 2, true);
    stream = stream + kermitPacket(3, 'Z', "", 2);
    PacketReader reader;
    reader.setCheckType(2);
    reader.setLimit(4000);
    // The send-init data runs from after MARK, LEN, SEQ and TYPE up to the check and CR; noise and
    // junk bytes produce no entries.
    const std::vector<Read> expected = {
        {PacketReader::kPacket, 0, 'S', Bytes(kCkermitS.begin() + 4, kCkermitS.end() - 2)},
        {PacketReader::kCheckError, 0, 0, {}},
        {PacketReader::kPacket, 1, 'D', bytesOf("hello #M")},
        {PacketReader::kPacket, 2, 'D', big},
        {PacketReader::kPacket, 3, 'Z', {}},
    };
    EXPECT_EQ(readAll(reader, {stream}), expected);
    // Cutting at every position, including an empty first or second chunk, must not change the
    // results; reset drops state from the previous run.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        reader.reset();
        Bytes a(stream.begin(), stream.begin() + ptrdiff_t(cut)),
            b(stream.begin() + ptrdiff_t(cut), stream.end());
        ASSERT_EQ(readAll(reader, {a, b}), expected) << "cut at " << cut;
    }
    std::vector<Bytes> singles;
    // One byte per chunk, so every feed sees at most one byte.
    for (uint8_t c : stream) singles.push_back({c});
    reader.reset();
    EXPECT_EQ(readAll(reader, singles), expected);
}

// The limit of 100 bounds the long-packet count n, data plus check. A good packet follows every
// case and must still be read.
TEST(KermitPacketReader, HostileHeaders) {
    const Bytes good = kermitPacket(4, 'D', "ok", 1);
    Bytes long_ok;
    appendPacket(long_ok, 5, 'D', Bytes(99, 'x'), 1, true);  // n = 100: at the limit
    Bytes long_over;
    appendPacket(long_over, 5, 'D', Bytes(100, 'x'), 1, true);  // n = 101
    Bytes bad_hcheck = long_ok;
    // Byte 6 is the long header's check; flipping its low bit breaks only that check.
    bad_hcheck[6] ^= 1;
    // LENX '~' '~' is 94 * 95 + 94 = 9024, far past 100, under a valid header check, so only the
    // length is wrong.
    Bytes huge_lenx = bytesOf("\x01 %D~~") + Bytes{check1(bytesOf(" %D~~"))} + Bytes(50, 'x');
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<int> results;  // then the good packet
    };
    const Case cases[] = {
        {"long packet at the limit", long_ok, {PacketReader::kPacket}},
        {"long packet one over the limit", long_over, {PacketReader::kBadPacket}},
        {"LENX far past the limit", huge_lenx, {PacketReader::kBadPacket}},
        {"header check wrong", bad_hcheck, {PacketReader::kCheckError}},
        {"LEN too short for the check", bytesOf("\x01\" D"), {PacketReader::kBadPacket}},
        {"LEN of one", bytesOf("\x01! D"), {PacketReader::kBadPacket}},
        {"LEN a control byte", bytesOf("\x01\x05 D"), {PacketReader::kBadPacket}},
        {"LEN with bit 7", bytesOf("\x01\xa5 D"), {PacketReader::kBadPacket}},
        {"SEQ out of range", bytesOf("\x01%zDab"), {PacketReader::kBadPacket}},
        {"TYPE a blank", bytesOf("\x01% \x20"), {PacketReader::kBadPacket}},
        {"LEN past the data: cut by the next packet", bytesOf("\x01~ Dshort"), {}},
        {"data check wrong", bytesOf("\x01% Dab!"), {PacketReader::kCheckError}},
    };
    // A fresh reader per case. In the cut case, LEN '~' (94) promises more than arrives before the
    // good packet's MARK, so that packet gives no result. 'z' as SEQ is 90, past the range 0..63.
    for (const auto& c : cases) {
        PacketReader reader;
        reader.setLimit(100);
        std::vector<Read> got = readAll(reader, {c.bytes + good});
        ASSERT_EQ(got.size(), c.results.size() + 1) << c.name;
        for (size_t i = 0; i < c.results.size(); ++i)
            EXPECT_EQ(got[i].result, c.results[i]) << c.name;
        EXPECT_EQ(got.back(), (Read{PacketReader::kPacket, 4, 'D', bytesOf("ok")})) << c.name;
    }
}

TEST(KermitPacketReader, ParityBitIgnoredOnASevenBitLine) {
    Bytes p = kermitPacket(7, 'D', "&#M#A", 1);
    Bytes even;
    // Sets bit 7 on each byte with an odd number of one bits, so every byte has even parity, as on
    // a seven-bit line with even parity.
    for (uint8_t b : p) even.push_back(__builtin_parity(b) ? uint8_t(b | 0x80) : b);
    PacketReader reader;
    reader.setStripParity(true);
    EXPECT_EQ(readAll(reader, {even}),
              (std::vector<Read>{{PacketReader::kPacket, 7, 'D', bytesOf("&#M#A")}}));
    reader.setStripParity(false);
    // Without stripping, the same bytes must not read as a packet: either nothing is reported or
    // the result is not kPacket.
    EXPECT_TRUE(readAll(reader, {even}).empty() ||
                readAll(reader, {even})[0].result != PacketReader::kPacket);
}

}  // namespace
}  // namespace orv::xfer::test
