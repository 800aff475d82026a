// The XMODEM block codec, the block collector and the YMODEM block 0.

#include <gtest/gtest.h>

#include "XmodemTestSupport.h"
#include "xfer/Crc.h"
#include "xfer/XmodemBlock.h"
#include "xfer/YmodemHeader.h"

namespace orv::xfer::test {
namespace {

using namespace xm;
using Lengths = XmodemBlockCollector::Lengths;

// Each case pairs a start byte, payload size and check kind with its wire length: three header
// bytes, the payload, then one checksum byte or two CRC bytes, e.g. 3 + 128 + 1 = 132 and 3 + 1024
// + 2 = 1029.
TEST(XmodemBlock, BuildsEachKindOfBlock) {
    struct Case {
        uint8_t start;
        size_t size;
        XmodemCheck check;
        size_t wire;
    };
    const Case cases[] = {{SOH, 128, XmodemCheck::Checksum, 132},
                          {SOH, 128, XmodemCheck::Crc, 133},
                          {STX, 1024, XmodemCheck::Crc, 1029},
                          {STX, 1024, XmodemCheck::Checksum, 1028}};
    Bytes data = bytesOf("hello");
    for (const auto& c : cases) {
        Bytes out = {0xAA};  // blocks are appended
        appendXmodemBlock(out, c.start, 0xFE, data, c.size, c.check);
        // The output grows by exactly the wire length; the five data bytes fill only part of the
        // payload.
        ASSERT_EQ(out.size(), 1 + c.wire);
        EXPECT_EQ(xmodemBlockLength(c.start, c.check), c.wire);
        std::span<const uint8_t> block(out.data() + 1, c.wire);
        EXPECT_EQ(block[0], c.start);
        EXPECT_EQ(block[1], 0xFE);
        // Byte 2 is the ones' complement of the block number: 0xFF - 0xFE = 0x01.
        EXPECT_EQ(block[2], 0x01);
        EXPECT_EQ(Bytes(block.begin() + 3, block.begin() + 8), data);
        // Every payload byte after the five data bytes up to offset 3 + size must be zero, so
        // short data is padded to the full block size.
        for (size_t i = 8; i < 3 + c.size; ++i) ASSERT_EQ(block[i], 0) << "zero padding";
        if (c.check == XmodemCheck::Checksum) {
            EXPECT_EQ(block.back(), 0x14);  // 104+101+108+108+111 = 0x214
        } else {
            // The CRC covers only the payload, not the three header bytes, and is stored high byte
            // first.
            uint16_t crc = crc16(block.subspan(3, c.size));
            EXPECT_EQ(block[3 + c.size], crc >> 8);
            EXPECT_EQ(block[4 + c.size], crc & 0xFF);
        }
        EXPECT_TRUE(xmodemCheckOk(block, c.check));
        Bytes bad(block.begin(), block.end());
        // Offset 5 is the third payload byte; one flipped bit there must fail both the checksum
        // and the CRC.
        bad[5] ^= 0x40;
        EXPECT_FALSE(xmodemCheckOk(bad, c.check));
        // The view's data span must cover exactly the payload size, without header or check bytes.
        auto v = viewXmodemBlock(block, c.check);
        EXPECT_TRUE(v.complementOk());
        EXPECT_EQ(v.data.size(), c.size);
    }
    // Pins crc16 to the CRC-16 variant whose check value over the ASCII digits one to nine is
    // 0x31C3, so the per-case CRC comparisons above cannot pass against a different polynomial or
    // starting value.
    EXPECT_EQ(crc16(bytesOf("123456789")), 0x31C3);
}

// A stream of garbage, a 128-byte CRC block, a 1024-byte block and EOT gives the same results
// however it is split.
TEST(XmodemBlock, CollectorIsIndependentOfTheSplit) {
    // Two valid CRC blocks numbered 1 and 2, built from seeded random bytes so every run sees the
    // same stream.
    Bytes a, b;
    appendXmodemBlock(a, SOH, 1, randomBytes(128, 1), 128, XmodemCheck::Crc);
    appendXmodemBlock(b, STX, 2, randomBytes(1024, 2), 1024, XmodemCheck::Crc);
    Bytes stream = bytesOf("noise\x05\x43") + a + b + Bytes{EOT};
    using R = XmodemBlockCollector::Result;
    // Split sizes 1 through 40 hit every small chunk boundary, then steps of 97 cover larger
    // chunks up to the stream size.
    for (size_t split = 1; split <= stream.size(); split += (split < 40 ? 1 : 97)) {
        XmodemBlockCollector c(Lengths::CrcByStart);
        std::vector<Bytes> blocks;
        int eots = 0;
        for (size_t pos = 0; pos < stream.size(); pos += split) {
            const uint8_t* p = stream.data() + pos;
            const uint8_t* end = stream.data() + std::min(stream.size(), pos + split);
            // feed advances p past what it used and may return before end, so the loop calls it
            // again until the chunk is used up.
            while (p < end) {
                R r = c.feed(p, end);
                if (r == R::Block) blocks.emplace_back(c.block().begin(), c.block().end());
                if (r == R::Eot) ++eots;
                ASSERT_NE(r, R::BadStart);
                // However the stream is split, the collector holds no more than kMaxBlock bytes.
                ASSERT_LE(c.buffered(), kMaxBlock);
            }
        }
        // The leading bytes give neither a block nor BadStart in the default mode; the split size
        // is printed on failure.
        ASSERT_EQ(blocks.size(), 2u) << split;
        EXPECT_EQ(blocks[0], a);
        EXPECT_EQ(blocks[1], b);
        EXPECT_EQ(eots, 1);
    }
}

TEST(XmodemBlock, CollectorLengthsAndStrictStart) {
    using R = XmodemBlockCollector::Result;
    // Fixed lengths take 132 or 133 bytes whatever the start byte says.
    for (auto [lengths, want] : {std::pair{Lengths::Checksum128, 132u}, {Lengths::Crc128, 133u}}) {
        // Checksum128 and Crc128 ignore the start byte: this STX, which under CrcByStart would
        // mean a 1029-byte block, still yields 132 or 133 bytes.
        XmodemBlockCollector c(lengths);
        Bytes in(2000, 0x55);
        in[0] = STX;
        const uint8_t* p = in.data();
        EXPECT_EQ(c.feed(p, in.data() + in.size()), R::Block);
        EXPECT_EQ(c.block().size(), want);
        EXPECT_EQ(size_t(p - in.data()), want) << "bytes after the block stay unread";
    }
    // The second argument true makes the collector strict: a first byte that starts no block gives
    // BadStart at once.
    XmodemBlockCollector strict(Lengths::CrcByStart, true);
    Bytes junk = bytesOf("x");
    const uint8_t* p = junk.data();
    EXPECT_EQ(strict.feed(p, p + 1), R::BadStart);
}

TEST(YmodemHeader, BuildsAndParses) {
    // Block 0 is 128 bytes: the name, a zero byte, the length in decimal, another zero byte, then
    // zero fill; here 11 + 5 = 16 bytes carry content.
    Bytes h = buildYmodemHeader("report.txt", 1234);
    ASSERT_EQ(h.size(), 128u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 16), std::string("report.txt\0"
                                                                  "1234\0",
                                                                  16));
    EXPECT_TRUE(std::all_of(h.begin() + 16, h.end(), [](uint8_t b) { return b == 0; }));
    auto parsed = parseYmodemHeader(h);
    EXPECT_EQ(parsed.name, "report.txt");
    EXPECT_EQ(parsed.length, 1234u);

    // A name too long for the block is cut so that the length still fits.
    std::string longName(300, 'n');
    auto cut = parseYmodemHeader(buildYmodemHeader(longName, 99999));
    EXPECT_EQ(cut.length, 99999u);
    // The five digits of 99999 and two terminating zero bytes take 7 of the 128 bytes, so the name
    // keeps 121 characters.
    EXPECT_EQ(cut.name.size(), 128u - 2 - 5);

    // An empty name with length zero gives an all-zero block, which the receiver tests below use
    // as the end of a batch.
    Bytes end = buildYmodemHeader({}, 0);
    EXPECT_TRUE(std::all_of(end.begin(), end.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(parseYmodemHeader(end).name, "");

    struct Case {
        std::string data;
        std::optional<uint64_t> length;
    };
    // Length cases: a zero or negative value gives nullopt, digits stop at a space, a leading
    // space is skipped, a value past 64 bits saturates, and data with no zero byte has no length
    // field.
    const Case cases[] = {
        {std::string("a\0"
                     "0 123 644",
                     11),
         std::nullopt},  // zero: unknown
        {std::string("a\0"
                     "1099511627776 14",
                     17),
         uint64_t(1) << 40},
        {std::string("a\0"
                     "999999999999999999999999",
                     26),
         UINT64_MAX},  // saturates
        {std::string("a\0"
                     "-5",
                     4),
         std::nullopt},
        {std::string("a\0"
                     " 77",
                     5),
         77},
        {std::string("no-zero-byte"), std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case string is built with an explicit length so that its embedded zero byte
        // survives.
        Bytes d = bytesOf(c.data);
        EXPECT_EQ(parseYmodemHeader(d).length, c.length) << c.data;
    }
}

}  // namespace
}  // namespace orv::xfer::test
