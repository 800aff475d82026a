#include <gtest/gtest.h>

#include "XferTestSupport.h"
#include "xfer/ZmodemFrame.h"

namespace orv::xfer::zm {
namespace {

using test::Bytes;
using test::bytesOf;
using test::operator+;

Bytes escapedBytes(Writer& w, std::initializer_list<uint8_t> in) {
    Bytes out;
    for (uint8_t b : in) w.escaped(out, b);
    return out;
}

TEST(ZmodemWriter, EscapingRules) {
    struct Case {
        uint8_t b;
        bool escape_all;
        bool escaped;
    };
    const Case cases[] = {
        {'A', false, false},  {0x7F, false, false}, {0xFF, true, false},  {0x20, true, false},
        {0x10, false, true},  {0x11, false, true},  {0x13, false, true},  {0x18, false, true},
        {0x90, false, true},  {0x91, false, true},  {0x93, false, true},  {0x00, false, false},
        {0x00, true, true},   {0x1F, true, true},   {0x81, false, false}, {0x81, true, true},
        {0x0D, false, false}, {0x8D, false, false}, {0x0D, true, true},   {0x12, false, false},
    };
    for (const auto& c : cases) {
        Writer w;
        w.escape_all = c.escape_all;
        Bytes want = c.escaped ? Bytes{ZDLE, uint8_t(c.b ^ 0x40)} : Bytes{c.b};
        EXPECT_EQ(escapedBytes(w, {c.b}), want) << int(c.b) << " " << c.escape_all;
    }
    // A CR right after "@" (either CR, and "@" with bit 7) is escaped; after anything else not.
    Writer w;
    EXPECT_EQ(escapedBytes(w, {'@', 0x0D}), (Bytes{'@', ZDLE, 0x4D}));
    EXPECT_EQ(escapedBytes(w, {0xC0, 0x8D}), (Bytes{0xC0, ZDLE, 0xCD}));
    EXPECT_EQ(escapedBytes(w, {'A', 0x0D}), (Bytes{'A', 0x0D}));
}

TEST(ZmodemWriter, HexHeaderBytes) {
    // Exactly what lrzsz's rz sends as its ZRINIT.
    Writer w;
    Bytes out;
    w.hexHeader(out, ZRINIT, Header{{0, 0, 0, 0x23}});
    EXPECT_EQ(out, bytesOf("**\x18"
                           "B0100000023be50\r\n\x11"));
    out.clear();
    w.hexHeader(out, ZFIN, Header{});
    EXPECT_EQ(out.back(), '\n');  // no XON after ZFIN (nor ZACK)
}

struct Framed {
    int type;
    Header h;
    uint8_t kind;
};

Bytes encode(const Framed& f, bool escape_all = false) {
    Writer w;
    w.escape_all = escape_all;
    Bytes out;
    if (f.kind == ZHEX)
        w.hexHeader(out, f.type, f.h);
    else
        w.binaryHeader(out, f.type, f.h, f.kind == ZBIN32);
    return out;
}

// Feeds `in` split at `cut` (and byte by byte when cut is 0); returns the result.
int readSplit(HeaderReader& r, const Bytes& in, size_t cut, bool escape_all = false) {
    r.start();
    size_t pos = 0;
    int res = HeaderReader::kPending;
    while (pos < in.size() && res == HeaderReader::kPending) {
        size_t n = cut == 0 ? 1 : (pos == 0 ? cut : in.size() - pos);
        n = std::min(n, in.size() - pos);
        const uint8_t* p = in.data() + pos;
        res = r.feed(p, p + n, escape_all);
        pos = size_t(p - in.data());
    }
    return res;
}

TEST(ZmodemHeaderReader, RoundTripsInEverySplit) {
    const Framed frames[] = {
        {ZRQINIT, Header{}, ZHEX},
        {ZRINIT, Header{{0x00, 0x04, 0x00, 0x27}}, ZHEX},
        {ZRPOS, Header::at(0x12345678), ZHEX},
        {ZFILE, Header{{0x18, 0x11, 0x13, 0x0D}}, ZBIN},
        {ZDATA, Header::at(0x00FF1891), ZBIN},
        {ZEOF, Header::at(0xFFFFFFFF), ZBIN32},
        {ZDATA, Header{{0x7F, 0xFF, 0x8D, 0x40}}, ZBIN32},
    };
    for (bool escape_all : {false, true}) {
        for (const auto& f : frames) {
            Bytes in = bytesOf("noise") + encode(f, escape_all);
            in.insert(in.begin(), {'x', 'y'});
            for (size_t cut = 0; cut <= in.size(); ++cut) {
                HeaderReader r;
                ASSERT_EQ(readSplit(r, in, cut, escape_all), f.type)
                    << "kind " << f.kind << " cut " << cut << " escape_all " << escape_all;
                EXPECT_EQ(r.header(), f.h);
                EXPECT_EQ(r.kind(), f.kind);
            }
        }
    }
}

TEST(ZmodemHeaderReader, Errors) {
    HeaderReader r;
    Bytes bad = encode({ZRPOS, Header::at(7), ZHEX});
    bad[6] ^= 1;  // a hex digit changed: CRC mismatch
    EXPECT_EQ(readSplit(r, bad, 0), -2);
    bad = encode({ZRPOS, Header::at(7), ZHEX});
    bad[6] = 'G';  // upper case is not a hex digit here
    EXPECT_EQ(readSplit(r, bad, 0), -7);
    Bytes bin = encode({ZDATA, Header::at(1000), ZBIN32});
    bin[5] ^= 0x01;
    EXPECT_EQ(readSplit(r, bin, 0), -2);

    // Five CAN in a row cancel; a garbage byte in between starts the count again.
    EXPECT_EQ(readSplit(r, Bytes(5, CAN), 0), ZCAN);
    Bytes four_and_more = {CAN, CAN, CAN, CAN, 'x', CAN, CAN, CAN, CAN};
    EXPECT_EQ(readSplit(r, four_and_more, 0), HeaderReader::kPending);
    // CAN followed by ZCRCW is a CRC error.
    EXPECT_EQ(readSplit(r, Bytes{CAN, ZCRCW}, 0), -2);

    // The garbage budget: 9999 bytes and then a header are fine, 10000 are not.
    Bytes garbage(kGarbageBudget - 1, 'g');
    Bytes ok = garbage + encode({ZRINIT, Header{}, ZHEX});
    EXPECT_EQ(readSplit(r, ok, 4000), ZRINIT);
    Bytes too_much(kGarbageBudget, 'g');
    too_much = too_much + encode({ZRINIT, Header{}, ZHEX});
    const uint8_t* p = too_much.data();
    r.start();
    EXPECT_EQ(r.feed(p, p + too_much.size(), false), -7);
    EXPECT_EQ(size_t(p - too_much.data()), size_t(kGarbageBudget));
}

TEST(ZmodemHeaderReader, Timeouts) {
    HeaderReader r;
    r.start();
    EXPECT_EQ(r.timeout(), -1);
    // Right after a CAN the read goes on with the CAN count kept.
    Bytes cans = {CAN, CAN};
    r.start();
    const uint8_t* p = cans.data();
    EXPECT_EQ(r.feed(p, p + 1, false), HeaderReader::kPending);
    EXPECT_EQ(r.timeout(), HeaderReader::kPending);
    Bytes rest = {CAN, CAN, CAN, CAN};
    p = rest.data();
    EXPECT_EQ(r.feed(p, p + 4, false), ZCAN);
    // A hex header whose line end never comes is still the header.
    Bytes hex = encode({ZACK, Header::at(5), ZHEX});
    hex.resize(hex.size() - 2);  // without CR LF
    r.start();
    p = hex.data();
    EXPECT_EQ(r.feed(p, p + hex.size(), false), HeaderReader::kPending);
    EXPECT_EQ(r.timeout(), ZACK);
}

TEST(ZmodemSubpacket, RoundTripAndLimits) {
    Bytes data(2048);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + (i >> 8));
    for (bool crc32 : {false, true}) {
        for (uint8_t end : {ZCRCE, ZCRCG, ZCRCQ, ZCRCW}) {
            for (bool escape_all : {false, true}) {
                Writer w;
                w.escape_all = escape_all;
                Bytes wire;
                w.subpacket(wire, data, end, crc32);
                for (size_t chunk : {size_t(1), size_t(3), size_t(1000), wire.size()}) {
                    SubpacketReader r;
                    r.start(data.size(), crc32);
                    int res = SubpacketReader::kPending;
                    for (size_t pos = 0; pos < wire.size() && res == SubpacketReader::kPending;) {
                        const uint8_t* p = wire.data() + pos;
                        res = r.feed(p, p + std::min(chunk, wire.size() - pos), escape_all);
                        pos = size_t(p - wire.data());
                    }
                    ASSERT_EQ(res, 0x100 | end) << crc32 << " " << chunk;
                    EXPECT_TRUE(
                        std::equal(data.begin(), data.end(), r.data().begin(), r.data().end()));
                }
                // One byte more than the maximum is a bad subpacket, never stored.
                SubpacketReader small;
                small.start(data.size() - 1, crc32);
                const uint8_t* p = wire.data();
                EXPECT_EQ(small.feed(p, p + wire.size(), escape_all), -7);
                EXPECT_EQ(small.data().size(), data.size() - 1);
                // A changed byte is a CRC error.
                Bytes bad = wire;
                bad[100] ^= 0x01;
                SubpacketReader r;
                r.start(data.size(), crc32);
                p = bad.data();
                EXPECT_EQ(r.feed(p, p + bad.size(), escape_all), -2);
            }
        }
    }
    // ZDLE and four CAN cancel; an empty subpacket is valid.
    SubpacketReader r;
    r.start(10, false);
    Bytes cans(5, CAN);
    const uint8_t* p = cans.data();
    EXPECT_EQ(r.feed(p, p + cans.size(), false), -10);
    Writer w;
    Bytes empty;
    w.subpacket(empty, {}, ZCRCE, true);
    r.start(10, true);
    p = empty.data();
    EXPECT_EQ(r.feed(p, p + empty.size(), false), 0x100 | ZCRCE);
    EXPECT_TRUE(r.data().empty());
}

}  // namespace
}  // namespace orv::xfer::zm
