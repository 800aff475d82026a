// File transfers on a serial line: orvanta-cli on one end of a socat pair of pseudo-terminals,
// lrzsz on the other, the files compared byte for byte.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "CliProcess.h"
#include "PtyPair.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Every byte value, XON, XOFF, ZDLE and runs of 0xff among them.
std::string firmwareImage(std::size_t size) {
    std::string data(size, '\0');
    uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = static_cast<char>(i % 4096 < 256 ? i % 256 : x >> 24);
    }
    return data;
}

TEST(SerialTransfer, ZmodemAndXmodem1kBothWaysWithLrzsz) {
    struct Case {
        const char* name;
        const char* farCommand;  // in the pair's folder, which holds down.bin
        QStringList args;        // the transfer step; %OUT% is the CLI's folder
        const char* result;      // where the file lands: far/... or out/...
    };
    const Case cases[] = {
        {"zmodem upload",
         "rz -y",
         {"--protocol", "zmodem", "--send", "%OUT%/up.bin"},
         "far/up.bin"},
        {"zmodem download",
         "sz down.bin",
         {"--protocol", "zmodem", "--download-dir", "%OUT%", "--receive"},
         "out/down.bin"},
        {"xmodem-1k upload",
         "rx -c up.bin",
         {"--protocol", "xmodem-1k", "--send", "%OUT%/up.bin"},
         "far/up.bin"},
        {"xmodem-1k download",
         "sx -k down.bin",
         {"--protocol", "xmodem-1k", "--receive", "%OUT%/down.bin"},
         "out/down.bin"},
    };
    // Whole 1K blocks: XMODEM pads the last block of a file, which would not compare.
    const std::string image = firmwareImage(128 * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::test::PtyPair cable;
        ASSERT_TRUE(cable.ok());
        QTemporaryDir home;
        const std::string out = home.path().toStdString();
        std::ofstream(out + "/up.bin", std::ios::binary) << image;
        std::ofstream(cable.dir() + "/down.bin", std::ios::binary) << image;
        cable.runOnFar(c.farCommand);

        QStringList args{"--home",  home.path(), "--serial",  QString::fromStdString(cable.near()),
                         "--speed", "115200",    "--timeout", "60"};
        for (QString a : c.args) args << a.replace("%OUT%", home.path());
        args << "--disconnect";
        const auto r = orv::test::runOrvantaCli(args, {}, 90000);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(cable.waitFar(10000), 0);
        const std::string result = std::string(c.result).starts_with("far/")
                                       ? cable.dir() + "/" + (c.result + 4)
                                       : out + "/" + (c.result + 4);
        const std::string got = readFile(result);
        EXPECT_EQ(got.size(), image.size());
        EXPECT_TRUE(got == image) << "the file differs";
    }
}

}  // namespace
