/*
 * Runs whole transfers from KermitSender to KermitReceiver through KermitLoop, then checks the
 * files that arrive, the negotiated parameters and each side's events. Scenarios vary each side's
 * packet size, eighth-bit prefixing, batches, empty files and how delivered bytes are chunked. The
 * loop's filters observe or drop what each side writes. Later tests use them to capture the first
 * send-init, count packets per write, and lose packets so that retries must recover.
 */
#include <gtest/gtest.h>

#include "KermitTestSupport.h"
#include "xfer/TransferError.h"

namespace orv::xfer::test {
namespace {

using Ev = RecordingTransferEvents;

// Seventeen bytes with an explicit length keep the embedded NUL; the split after "\xff\xff" stops
// 'd' being read as a hex digit. The text covers CR, LF, NUL, 0xFF, CAN, XON, XOFF, SOH, the
// prefix characters, and 0x8D, 0xA3 and 0xA6, whose low seven bits are CR, '#' and '&'.
const Bytes kTricky = bytesOf(std::string_view("a\r\nb\r\0c\xff\xff"
                                               "d\x18\x18\x11\x13\x01\x8d\r",
                                               17)) +
                      bytesOf("#&~ @\r@\x8d\xa3\xa6 and then some plain text\r\n");

KermitOptions withSize(int size, bool prefix = false) {
    KermitOptions o;
    o.packet_size = size;
    o.eight_bit_prefix = prefix;
    return o;
}

// max_chunk is the largest slice the loop hands to feed at once; 1 delivers byte by byte.
struct Scenario {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;
    KermitOptions tx_options;
    KermitOptions rx_options;
    size_t max_chunk = 4096;
};

TEST(KermitTransfer, SenderIntoReceiver) {
    // Default options use long packets, and mixed pairs check that each side keeps to the smaller
    // peer's size.
    const Scenario scenarios[] = {
        {"random 1 MiB, long packets", {{"/up/Random.bin", randomBytes(1 << 20, 1)}}, {}, {}},
        {"tricky, byte by byte", {{"/up/tricky.txt", kTricky}}, {}, {}, 1},
        {"short packets",
         {{"short.bin", randomBytes(20000, 2) + kTricky}},
         withSize(94),
         withSize(94)},
        {"short sender, long receiver", {{"s.bin", randomBytes(5000, 3)}}, withSize(80), {}},
        {"long sender, short receiver", {{"l.bin", randomBytes(5000, 3)}}, {}, withSize(65)},
        {"9024 packets", {{"big.bin", randomBytes(300000, 4)}}, withSize(9024), withSize(9024)},
        {"9024 sender, 2000 receiver",
         {{"mid.bin", randomBytes(100000, 5)}},
         withSize(9024),
         withSize(2000)},
        {"eighth-bit prefixing",
         {{"p8.bin", randomBytes(70000, 6) + kTricky}},
         withSize(1024, true),
         withSize(1024, true)},
        {"prefixing offered, refused",
         {{"p8n.bin", randomBytes(7000, 7)}},
         withSize(1024, true),
         {}},
        {"prefixing short packets",
         {{"p8s.bin", kTricky + randomBytes(3000, 8)}},
         withSize(94, true),
         withSize(94, true),
         3},
        {"batch of three",
         {{"one.bin", randomBytes(5000, 9)},
          {"C:\\up\\two.txt", kTricky},
          {"three", Bytes(1, 'x')}},
         {},
         {}},
        {"batch with an empty file",
         {{"a.bin", kTricky}, {"empty.txt", {}}, {"c.bin", kTricky}},
         {},
         {}},
        {"only an empty file", {{"empty.txt", {}}}, {}, {}},
        {"exactly one packet of data", {{"exact.bin", Bytes(1017, 'q')}}, {}, {}},
    };
    for (const auto& s : scenarios) {
        std::vector<std::string> paths;
        for (const auto& f : s.files) paths.push_back(f.first);
        // Paths go to the sender in this order, and src holds their contents under the same paths.
        KermitLoop loop(s.tx_options, s.rx_options, paths);
        for (const auto& [path, data] : s.files) loop.src.files[path] = data;
        loop.max_chunk = s.max_chunk;
        loop.run();
        EXPECT_EQ(loop.tx.result(), 0) << s.name;
        EXPECT_EQ(loop.rx.result(), 0) << s.name;
        size_t expected_files = 0;
        for (const auto& [path, data] : s.files) {
            std::string name(baseName(path));
            if (data.empty()) {
                EXPECT_FALSE(loop.dst.files.count(name)) << s.name << ": empty files are not sent";
                continue;
            }
            ++expected_files;
            ASSERT_TRUE(loop.dst.files.count(name)) << s.name << " " << name;
            EXPECT_TRUE(loop.dst.files[name] == data) << s.name << " " << name;
        }
        // No extra files: the count equals the number of non-empty files sent.
        EXPECT_EQ(loop.dst.files.size(), expected_files) << s.name;
        // A lossless loop must need no retries on either side.
        EXPECT_EQ(loop.tx_events.all<Ev::Retry>().size(), 0u) << s.name;
        EXPECT_EQ(loop.rx_events.all<Ev::Retry>().size(), 0u) << s.name;
    }
}

TEST(KermitTransfer, NegotiatedParameters) {
    {
        // The sender offers 9024 and the receiver 2000, both with eighth-bit prefixing.
        KermitLoop loop(withSize(9024, true), withSize(2000, true), {"f"});
        loop.src.files["f"] = kTricky;
        loop.run();
        EXPECT_TRUE(loop.tx.params().send_long);
        EXPECT_EQ(loop.tx.params().send_limit, 2000u);  // the receiver's size bounds ours
        EXPECT_EQ(loop.tx.params().check_type, 2);
        EXPECT_TRUE(loop.tx.params().quoting.eight_bit);
        EXPECT_TRUE(loop.tx.params().attributes);
        EXPECT_TRUE(loop.rx.params().accept_long);
        EXPECT_TRUE(loop.rx.params().quoting.eight_bit);
    }
    {
        // 94 or less: a 9-byte send-init, no long packets, no attributes, block check 1.
        KermitLoop loop(withSize(94), {}, {"f"});
        loop.src.files["f"] = kTricky;
        Bytes first;
        // Records the first delivery from the sender; since the receiver's first NAK is dropped,
        // this is the send-init.
        loop.filter = [&](const Bytes& b) {
            if (first.empty()) first = b;
            return b;
        };
        loop.run();
        // LEN ',' is 12: SEQ, TYPE, nine data bytes and one check character.
        EXPECT_EQ(first, bytesOf("\x01, S~* @-#N1 8\r"));
        EXPECT_EQ(loop.rx.params().check_type, 1);
        EXPECT_FALSE(loop.rx.params().accept_long);
        EXPECT_FALSE(loop.rx.params().attributes);
        EXPECT_FALSE(loop.tx.params().send_long);
        EXPECT_EQ(loop.dst.files["f"], kTricky);
    }
}

TEST(KermitTransfer, WindowFieldsOfBothSides) {
    KermitLoop loop({}, {}, {"/up/size.bin", "small.txt"});
    loop.src.files["/up/size.bin"] = randomBytes(5000, 11);
    loop.src.files["small.txt"] = bytesOf("tiny");
    loop.run();
    ASSERT_EQ(loop.rx.result(), 0);
    // 5000 bytes announce 4 K; the receiver shows (4 - 1) x 1024. "tiny" announces 0 K.
    EXPECT_EQ(loop.rx_events.all<Ev::FileSize>(),
              (std::vector<Ev::FileSize>{{"3072 appx."}, {"Unknown"}}));
    EXPECT_EQ(loop.rx_events.all<Ev::FileName>(),
              (std::vector<Ev::FileName>{{"SIZE.BIN"}, {"SMALL.TXT"}}));
    EXPECT_TRUE(loop.dst.files.count("size.bin"));  // the name keeps its case on disk
    // The sender reports the actual sizes, 5000 and 4 bytes.
    EXPECT_EQ(loop.tx_events.all<Ev::FileSize>(), (std::vector<Ev::FileSize>{{"5000"}, {"4"}}));
    EXPECT_EQ(loop.tx_events.all<Ev::Status>(),
              (std::vector<Ev::Status>{{"Sending init"},
                                       {"Sending file header"},
                                       {"Sending end of file"},
                                       {"Sending file header"},
                                       {"Sending end of file"},
                                       {"Sending end of transfer"}}));
    // The last progress belongs to the last file, 4 bytes.
    EXPECT_EQ(loop.tx_events.last_progress.bytes_done, 4u);
    EXPECT_EQ(loop.rx_events.last_progress.bytes_done, 4u);
    EXPECT_EQ(loop.tx_events.all<Ev::Finished>(), (std::vector<Ev::Finished>{{0}}));
    EXPECT_EQ(loop.rx_events.all<Ev::Finished>(), (std::vector<Ev::Finished>{{0}}));
}

TEST(KermitTransfer, KeepBackup) {
    KermitOptions keep;
    keep.keep_backup = true;
    KermitLoop loop({}, keep, {"report.txt"});
    loop.src.files["report.txt"] = bytesOf("new");
    // The existing file of the same name is moved aside to report.bak, the name backupName gives.
    loop.dst.files["report.txt"] = bytesOf("old");
    loop.run();
    EXPECT_EQ(loop.dst.files["report.txt"], bytesOf("new"));
    EXPECT_EQ(loop.dst.files["report.bak"], bytesOf("old"));
}

// Each packet the sender writes goes out in one write, and a lost packet or answer is sent again
// after the timeouts, without harm.
TEST(KermitTransfer, OneWritePerPacketAndLostPackets) {
    KermitLoop loop({}, {}, {"f.bin"});
    loop.src.files["f.bin"] = randomBytes(10000, 12);
    // forward counts deliveries to the receiver, back counts deliveries to the sender, and marks
    // counts MARK bytes in everything the sender wrote.
    size_t forward = 0, back = 0, marks = 0;
    loop.filter = [&](const Bytes& b) {
        marks += size_t(std::count(b.begin(), b.end(), kermit::kMark));
        return ++forward == 4 ? Bytes{} : b;  // the second data packet is lost
    };
    loop.back_filter = [&](const Bytes& b) {
        return ++back == 6 ? Bytes{} : b;  // an ACK is lost
    };
    loop.run();
    EXPECT_EQ(loop.tx.result(), 0);
    EXPECT_EQ(loop.rx.result(), 0);
    EXPECT_EQ(loop.dst.files["f.bin"], loop.src.files["f.bin"]);
    // One retry for the lost data packet and one for the lost ACK.
    EXPECT_EQ(loop.tx_events.all<Ev::Retry>().size(), 2u);
    // Encoded data never holds a MARK, so each MARK starts a packet, and their count must equal
    // the sender's writes.
    EXPECT_EQ(marks, loop.to_rx.writes);
}

// The receiver's first NAK crossing the send-init costs a repeated send-init and nothing else.
TEST(KermitTransfer, StartNakCrossingTheSendInit) {
    KermitLoop loop({}, {}, {"f.bin"});
    loop.src.files["f.bin"] = randomBytes(3000, 13);
    // Keeps the receiver's first NAK, so it reaches the sender after the send-init has gone out.
    loop.crossing = true;
    loop.run();
    EXPECT_EQ(loop.tx.result(), 0);
    EXPECT_EQ(loop.rx.result(), 0);
    EXPECT_EQ(loop.dst.files["f.bin"], loop.src.files["f.bin"]);
}

}  // namespace
}  // namespace orv::xfer::test
