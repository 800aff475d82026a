#include <gtest/gtest.h>

#include "xfer/Crc.h"
#include "xfer/TransferError.h"
#include "xfer/TransferFormat.h"
#include "xfer/TransferProtocol.h"

namespace orv::xfer {
namespace {

std::span<const uint8_t> ascii(std::string_view s) {
    return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(Crc, CheckValuesAndResidues) {
    EXPECT_EQ(crc16(ascii("123456789")), 0x31C3);
    EXPECT_EQ(crc32(ascii("123456789")), 0xCBF43926u);
    // The receiver's checks: the CRC-16 over data and CRC is 0; the CRC-32 register over data and
    // the complemented CRC (least significant first) is the residue. Lengths around the 8-byte
    // slices take both paths of the table walk.
    for (size_t n : {0, 1, 7, 8, 9, 1023, 1024}) {
        std::vector<uint8_t> d(n);
        for (size_t i = 0; i < n; ++i) d[i] = uint8_t(i * 37 + 11);
        uint16_t c16 = crc16(d);
        std::vector<uint8_t> d16 = d;
        d16.push_back(uint8_t(c16 >> 8));
        d16.push_back(uint8_t(c16));
        EXPECT_EQ(crc16(d16), 0) << n;
        uint32_t c32 = crc32(d);
        std::vector<uint8_t> d32 = d;
        for (int i = 0; i < 4; ++i) d32.push_back(uint8_t(c32 >> (8 * i)));
        EXPECT_EQ(crc32Update(kCrc32Init, d32), kCrc32Residue) << n;
        uint32_t bytewise = kCrc32Init;
        for (uint8_t b : d) bytewise = crc32Byte(bytewise, b);
        EXPECT_EQ(~bytewise, c32) << n;
    }
}

TEST(TransferProtocol, NumbersAndNames) {
    EXPECT_FALSE(protocolFromNumber(-1));
    EXPECT_FALSE(protocolFromNumber(8));
    const char* display[] = {"ASCII",      "KERMIT",    "ZMODEM", "XMODEM",
                             "XMODEM-CRC", "XMODEM-1K", "YMODEM", "YMODEM-G"};
    for (int i = 0; i < kProtocolCount; ++i) {
        auto p = protocolFromNumber(i);
        ASSERT_TRUE(p);
        EXPECT_EQ(protocolNumber(*p), i);
        EXPECT_EQ(protocolDisplayName(*p), display[i]);
        EXPECT_EQ(protocolFromCliName(protocolCliName(*p)), p);
    }
    EXPECT_EQ(protocolFromCliName("YMODEM-g"), TransferProtocol::YmodemG);
    EXPECT_EQ(protocolCliName(TransferProtocol::Xmodem1k), "xmodem-1k");
    EXPECT_FALSE(protocolFromCliName("zmodem2"));
    EXPECT_FALSE(protocolFromCliName(""));
}

TEST(TransferError, Texts) {
    EXPECT_EQ(transferErrorText(-1), "timeout");
    EXPECT_EQ(transferErrorText(-5), "file seek/write error");
    EXPECT_EQ(transferErrorText(-8), "max error exceeded");
    EXPECT_EQ(transferErrorText(-11), "user cancelled");
    EXPECT_EQ(transferErrorText(-15), "Sender is not there");
    EXPECT_EQ(transferErrorText(-16), "Lost Connection");
    EXPECT_EQ(transferErrorText(0), "");
    EXPECT_EQ(transferErrorText(-17), "");
}

TEST(TransferFormat, Hms) {
    EXPECT_EQ(formatHms(0), "00:00:00");
    EXPECT_EQ(formatHms(3723000), "01:02:03");
    EXPECT_EQ(formatHms(360000000), "100:00:00");
    EXPECT_EQ(formatHms(59999), "00:00:59");
}

TEST(TransferFormat, Progress) {
    // Under a second: neither rate nor remaining time changes.
    auto p = computeProgress(500, 1000, 0, 999, TransferProtocol::Zmodem);
    EXPECT_FALSE(p.rate);
    EXPECT_FALSE(p.remaining_ms);
    EXPECT_EQ(p.percent, 50);
    EXPECT_EQ(percentText(p), "50 %");
    // 2 s for 2000 bytes: 1000 c/s, 8000 bytes left: 8 s.
    p = computeProgress(2000, 10000, 0, 2500, TransferProtocol::Kermit);
    EXPECT_EQ(p.rate, 1000u);
    EXPECT_EQ(p.remaining_ms, 8000u);
    EXPECT_EQ(p.percent, 20);
    // Unknown size: "?" and no remaining time.
    p = computeProgress(2000, 0, 0, 2000, TransferProtocol::Zmodem);
    EXPECT_EQ(percentText(p), "?");
    EXPECT_EQ(p.rate, 1000u);
    EXPECT_FALSE(p.remaining_ms);
    // Past the size: 100 % and nothing remaining.
    p = computeProgress(1200, 1000, 0, 1000, TransferProtocol::Ascii);
    EXPECT_EQ(p.percent, 100);
    EXPECT_EQ(p.remaining_ms, 0u);
    // A resumed ZMODEM download counts only bytes after the offset in its rate; the percentage
    // counts from the start of the file. Other protocols count every byte.
    p = computeProgress(6000, 10000, 5000, 1000, TransferProtocol::Zmodem);
    EXPECT_EQ(p.rate, 1000u);
    EXPECT_EQ(p.percent, 60);
    EXPECT_EQ(computeProgress(6000, 10000, 5000, 1000, TransferProtocol::Ymodem).rate, 6000u);
    // A rate of 0 leaves the remaining time alone.
    EXPECT_FALSE(computeProgress(0, 10000, 0, 5000, TransferProtocol::Zmodem).remaining_ms);
}

TEST(TransferFormat, Names) {
    EXPECT_EQ(baseName("C:\\dl\\report.txt"), "report.txt");
    EXPECT_EQ(baseName("/home/u/a.b"), "a.b");
    EXPECT_EQ(baseName("C:x"), "x");
    EXPECT_EQ(baseName("plain"), "plain");
    EXPECT_EQ(backupName("C:\\dl\\report.txt"), "report.bak");
    EXPECT_EQ(backupName("data.tar.gz"), "data.bak");
    EXPECT_EQ(backupName("README"), "README.bak");
    EXPECT_EQ(displayName("Report-1.txt"), "REPORT-1.TXT");

    struct Case {
        std::string_view in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"report.TXT", "report.TXT"},
        {"../../etc/passwd", "passwd"},
        {"/etc/passwd", "passwd"},
        {"C:\\Windows\\evil.dll", "evil.dll"},
        {"dir/", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"a/..", std::nullopt},
        {"bad\x01name", std::nullopt},
        {"bad\x7fname", std::nullopt},
        {"line\nbreak", std::nullopt},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(checkReceivedName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orv::xfer
