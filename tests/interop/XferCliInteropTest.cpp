// orvanta-cli's XMODEM, YMODEM and Kermit transfers through a local telnetd with lrzsz and
// C-Kermit in the shell, both ways, with both Telnet binary settings: the files arrive byte for
// byte.

#include "XferCliRig.h"

using namespace orv::test::xfercli;

namespace {

class XferCliInterop : public XferCliSuite {};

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
// discard (Synch), and the send, acknowledged block by block, is done (that it ends at once is
// TransferHostileHost's). rx also discards its input after every answer: a block that arrives
// first is lost and costs rx's time-out, some seconds each, more on a loaded machine, so the
// limits are wide and the entry allows ten retries in a row.
TEST_P(XferCliInterop, XmodemUploadToRx) {
    struct Row {
        const char* protocol;
        const char* rx;
    };
    const Row rows[] = {{"xmodem", "rx"}, {"xmodem-crc", "rx -c"}, {"xmodem-1k", "rx -c"}};
    for (const Row& row : rows) {
        for (auto& [n, d] : smallFiles()) {
            SCOPED_TRACE(std::string(row.protocol) + " " + n);
            Rig s(*peer_, smallFiles(), [](SessionEntry& e) { e.max_errors = 10; });
            ASSERT_TRUE(s.ok);
            auto r = s.run(
                row.protocol,
                {"--type", q(std::string(row.rx) + " up/" + n + "^M"), "--send", s.mineFile(n)},
                300000);
            EXPECT_EQ(r.code, 0) << out(r);
            EXPECT_TRUE(padded(readFile(s.host() / "up" / n), d, 0));
            EXPECT_TRUE(r.err.endsWith("Done: Successful\n")) << out(r);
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
// done all the same. Like rx, rb loses blocks that come right after it asked (block 0 of a file
// too, asked again after 10 s), hence the wide limits.
TEST_P(XferCliInterop, YmodemUploadToRb) {
    Rig s(*peer_, smallFiles(), [](SessionEntry& e) { e.max_errors = 10; });
    ASSERT_TRUE(s.ok);
    auto r = s.run("ymodem", {"--type", "cd up && rb^M", "--send", s.mineFiles()}, 300000);
    EXPECT_EQ(r.code, 0) << out(r);
    for (auto& [n, d] : smallFiles()) EXPECT_TRUE(readFile(s.host() / "up" / n) == d) << n;
    EXPECT_TRUE(r.err.endsWith("Done: Successful\n")) << out(r);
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

INSTANTIATE_TEST_SUITE_P(TelnetBinary, XferCliInterop, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
