/*
 * Runs a ZMODEM sender (tx) against a ZMODEM receiver (rx) inside a ZmodemLoop and checks what
 * reaches the receiver's file store (dst) from the sender's store (src). Each test follows the
 * same order: build the loop with the sender's option set, the receiver's option set and the list
 * of paths to send; fill src (and sometimes dst); optionally install a byte filter or a per-round
 * hook; call run(); then inspect results, stored files and the recorded events. Scenario and its
 * two helpers let one test run many option and file combinations in turn.
 */
#include <gtest/gtest.h>

#include "XferTestSupport.h"
#include "xfer/TransferError.h"

namespace orv::xfer::test {
namespace {

using Ev = RecordingTransferEvents;

// The 17-byte literal is given its length explicitly so the embedded zero byte stays in the data;
// its 9 and 8 bytes from the two joined pieces make up the 17, and plain text follows.
const Bytes kTricky = bytesOf(std::string_view("a\r\nb\r\0c\xff\xff"
                                               "d\x18\x18\x11\x13\x01\x8d\r",
                                               17)) +
                      bytesOf("@\r@\x8d and then some plain text\r\n");

// One case for the SenderIntoReceiver test; max_chunk is copied into the loop unchanged, and the
// tricky and segmented cases lower it to 1 and 7.
struct Scenario {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;
    ZmodemOptions tx_options;
    ZmodemOptions rx_options;
    size_t max_chunk = 4096;
};

// Receivers store files by base name, so "/up/random.bin" is looked up as "random.bin".
// ASSERT_TRUE in this void helper returns only from the helper, so a missing file skips its
// content check and the remaining files.
void expectReceived(ZmodemLoop& loop, const Scenario& s) {
    EXPECT_EQ(loop.tx.result(), 0) << s.name;
    EXPECT_EQ(loop.rx.result(), 0) << s.name;
    for (const auto& [path, data] : s.files) {
        std::string name(baseName(path));
        if (data.empty()) {
            EXPECT_FALSE(loop.dst.files.count(name)) << s.name << ": empty files are not sent";
            continue;
        }
        ASSERT_TRUE(loop.dst.files.count(name)) << s.name << " " << name;
        EXPECT_TRUE(loop.dst.files[name] == data) << s.name << " " << name;
    }
}

// The loop is built in the caller's holder and returned by reference. Paths go to the constructor
// in scenario order, and src is filled afterwards, before run() is called.
ZmodemLoop& setUp(std::unique_ptr<ZmodemLoop>& holder, const Scenario& s) {
    std::vector<std::string> paths;
    for (const auto& f : s.files) paths.push_back(f.first);
    holder = std::make_unique<ZmodemLoop>(s.tx_options, s.rx_options, paths);
    for (const auto& [path, data] : s.files) holder->src.files[path] = data;
    holder->max_chunk = s.max_chunk;
    return *holder;
}

// Aggregate order is name, files, tx_options, rx_options, max_chunk; the "1024 x 3" case uses a
// backslash path whose base name must still be "k3.bin".
TEST(ZmodemTransfer, SenderIntoReceiver) {
    ZmodemOptions escape;
    escape.escape_control = true;
    ZmodemOptions segmented;
    segmented.segmented = true;
    ZmodemOptions big_blocks;
    big_blocks.block_length = 8192;
    const Scenario scenarios[] = {
        {"random 1 MiB", {{"/up/random.bin", randomBytes(1 << 20, 1)}}, {}, {}},
        {"tricky", {{"/up/tricky.txt", kTricky}}, {}, {}, 1},
        {"1024 x 3", {{"C:\\up\\k3.bin", randomBytes(3072, 2)}}, {}, {}},
        {"batch of three with an empty one",
         {{"one.bin", randomBytes(5000, 3)}, {"empty.txt", {}}, {"three.txt", kTricky}},
         {},
         {}},
        {"segmented", {{"seg.bin", randomBytes(10000, 4)}}, {}, segmented, 7},
        {"receiver escapes all", {{"esc.bin", randomBytes(70000, 5)}}, {}, escape},
        {"sender asks to escape all", {{"esc2.bin", kTricky + randomBytes(3000, 6)}}, escape, {}},
        {"8 KiB subpackets", {{"big.bin", randomBytes(100000, 7)}}, big_blocks, {}},
    };
    for (const auto& s : scenarios) {
        std::unique_ptr<ZmodemLoop> holder;
        ZmodemLoop& loop = setUp(holder, s);
        loop.run();
        expectReceived(loop, s);
    }
}

// A zero-length file makes the sender report an error and go straight to its FIN. The receiver
// opens nothing, so dst's log stays empty.
TEST(ZmodemTransfer, EmptyFileIsSkippedWithItsText) {
    Scenario s{"empty", {{"empty.txt", {}}}, {}, {}};
    std::unique_ptr<ZmodemLoop> holder;
    ZmodemLoop& loop = setUp(holder, s);
    loop.run();
    expectReceived(loop, s);
    EXPECT_EQ(loop.tx_events.all<Ev::Error>(), (std::vector<Ev::Error>{{"File is zero length"}}));
    EXPECT_EQ(loop.tx_events.all<Ev::Status>().back().text, "Sending FIN header");
    EXPECT_TRUE(loop.dst.log.empty());
    EXPECT_EQ(loop.rx_events.all<Ev::Status>().back().text, "FIN Header received");
}

// The receiver asks for segmented transfer; with 4096 bytes and the default 1024-byte block
// length, that is 4 full subpackets plus the empty closing one, hence at least 5 ZDATA headers.
TEST(ZmodemTransfer, SegmentedWaitsForEveryAck) {
    ZmodemOptions seg;
    seg.segmented = true;
    ZmodemLoop loop({}, seg, {"s.bin"});
    loop.src.files["s.bin"] = randomBytes(4096, 9);
    // Count ZDATA headers and streaming frame ends: a ZDATA per subpacket, because each waits
    // for the receiver's ZACK, and never a ZCRCG.
    size_t zdata = 0, streamed = 0;
    loop.filter = [&](const Bytes& b) {
        // Patterns are matched only inside one filtered chunk, so a header split across two chunks
        // is not counted; the filter passes every chunk through unchanged.
        for (size_t i = 0; i + 3 < b.size(); ++i) {
            if (b[i] == '*' && b[i + 1] == zm::ZDLE && b[i + 2] == 'C' && b[i + 3] == zm::ZDATA)
                ++zdata;
            if (b[i] == zm::ZDLE && b[i + 1] == zm::ZCRCG) ++streamed;
        }
        return b;
    };
    loop.run();
    EXPECT_EQ(loop.dst.files["s.bin"], loop.src.files["s.bin"]);
    EXPECT_EQ(loop.tx.blockLength(), 1024u);
    EXPECT_GE(zdata, 5u);  // four full subpackets and the empty last one
    EXPECT_EQ(streamed, 0u);
}

// With skip_existing and keep_backup, a file whose size matches the announced one is left alone.
// "other.txt" (11 bytes old, 9 new) is renamed to "other.bak" and rewritten, and the first
// receiver error is the skip notice.
TEST(ZmodemTransfer, SkipExistingAndBackup) {
    ZmodemOptions skip;
    skip.skip_existing = true;
    skip.keep_backup = true;
    ZmodemLoop loop({}, skip, {"same.txt", "other.txt"});
    loop.src.files["same.txt"] = bytesOf("new same");
    loop.src.files["other.txt"] = bytesOf("new other");
    loop.dst.files["same.txt"] = bytesOf("old same");      // same size: skipped
    loop.dst.files["other.txt"] = bytesOf("old other!!");  // other size: backed up, replaced
    loop.run();
    EXPECT_EQ(loop.rx.result(), 0);
    EXPECT_EQ(loop.tx.result(), 0);
    EXPECT_EQ(loop.dst.files["same.txt"], bytesOf("old same"));
    EXPECT_EQ(loop.dst.files["other.txt"], bytesOf("new other"));
    EXPECT_EQ(loop.dst.files["other.bak"], bytesOf("old other!!"));
    auto errors = loop.rx_events.all<Ev::Error>();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].text, "Skiping file");
}

// dst already holds the first 20000 of 50000 bytes, with byte 5 flipped. The sender resumes at
// offset 20000, so the flipped byte survives, the first logged write is 1024 bytes at 20000, and
// progress reports resume_offset 20000 and bytes_done 50000.
TEST(ZmodemTransfer, CrashRecoveryKeepsTheStartAndWritesTheRest) {
    ZmodemOptions recover;
    recover.crash_recover = true;
    Bytes full = randomBytes(50000, 11);
    ZmodemLoop loop({}, recover, {"part.bin"});
    loop.src.files["part.bin"] = full;
    loop.dst.files["part.bin"] = Bytes(full.begin(), full.begin() + 20000);
    loop.dst.files["part.bin"][5] ^= 0xFF;  // kept as it is: the sender starts at 20000
    loop.dst.log_writes = true;
    loop.rx_events.keep_progress = true;
    loop.run();
    EXPECT_EQ(loop.rx.result(), 0);
    Bytes want = full;
    want[5] ^= 0xFF;
    EXPECT_EQ(loop.dst.files["part.bin"], want);
    EXPECT_EQ(loop.dst.log[0], "open part.bin");
    EXPECT_EQ(loop.dst.log[1], "write part.bin 20000 1024");
    auto statuses = loop.rx_events.all<Ev::Status>();
    EXPECT_EQ(statuses[1].text, "Crash Recovery");
    EXPECT_EQ(loop.rx_events.last_progress.resume_offset, 20000u);
    EXPECT_EQ(loop.rx_events.last_progress.bytes_done, 50000u);

    // An existing file at least as long as the announced one is written from the start.
    ZmodemLoop again({}, recover, {"part.bin"});
    // The 60000-byte existing file is not shorter than the 50000 announced, so recovery does not
    // apply: the file is written from offset 0 and ends as exactly full.
    again.src.files["part.bin"] = full;
    again.dst.files["part.bin"] = randomBytes(60000, 12);
    again.run();
    EXPECT_EQ(again.dst.files["part.bin"], full);
}

// The hook runs every round once the receiver has counted 200000 of the 1 MiB; the isDone guard
// keeps the sender's cancel and close sequence from being sent again after it has finished.
TEST(ZmodemTransfer, UserCancelOnEitherSide) {
    for (bool cancel_receiver : {true, false}) {
        ZmodemLoop loop({}, {}, {"big.bin"});
        loop.src.files["big.bin"] = randomBytes(1 << 20, 13);
        loop.on_round = [&](ZmodemLoop& l) {
            if (l.rx_events.last_progress.bytes_done >= 200000) {
                if (cancel_receiver)
                    l.rx.cancel(l.now);
                else if (!l.tx.isDone()) {
                    l.tx.cancel(l.now);
                    l.tx.sendCloseCancel(l.now);
                }
            }
        };
        loop.run();
        if (cancel_receiver) {
            EXPECT_EQ(loop.rx.result(), xfer_error::kUserCancelled);
            // A receiver-side cancel reaches the sender as a received cancel, not as its own user
            // cancel.
            EXPECT_EQ(loop.tx.result(), xfer_error::kCancelReceived);
        } else {
            EXPECT_EQ(loop.tx.result(), xfer_error::kUserCancelled);
            EXPECT_LT(loop.rx.result(), 0);
        }
        EXPECT_TRUE(loop.rx.isDone());
        EXPECT_TRUE(loop.tx.isDone());
    }
}

// The receiver reports the name upper-cased ("P.BIN") and the size as the text "3000", while the
// sender keeps "p.bin".
TEST(ZmodemTransfer, ProgressCounters) {
    ZmodemLoop loop({}, {}, {"p.bin"});
    loop.src.files["p.bin"] = randomBytes(3000, 14);
    loop.rx_events.keep_progress = true;
    loop.run();
    auto counters = loop.rx_events.all<TransferCounters>();
    ASSERT_FALSE(counters.empty());
    EXPECT_EQ(counters.back().bytes_done, 3000u);
    EXPECT_EQ(counters.back().file_size, 3000u);
    EXPECT_EQ(counters.back().direction, TransferDirection::Receiving);
    EXPECT_EQ(loop.rx_events.all<Ev::FileName>().back().name, "P.BIN");
    EXPECT_EQ(loop.rx_events.all<Ev::FileSize>().back().text, "3000");
    EXPECT_EQ(loop.tx_events.last_progress.bytes_done, 3000u);
    EXPECT_EQ(loop.tx_events.all<Ev::FileName>().back().name, "p.bin");
}

}  // namespace
}  // namespace orv::xfer::test

namespace orv::xfer::test {
namespace {

// What the host sends after the sender's closing "OO" in the same read belongs to the terminal:
// the receiver says how much of its last feed it did not use.
TEST(ZmodemTransfer, BytesAfterTheEndAreLeftForTheTerminal) {
    // A 1 MiB max_chunk lets the sender's closing "OO" arrive in a single read; the filter appends
    // the 9-byte shell text to that read only. The receiver must report those 9 bytes as
    // unconsumed, and the file is stored under its base name "a.bin".
    ZmodemLoop loop({}, {}, {"/src/a.bin"});
    loop.src.files["/src/a.bin"] = Bytes(3000, 'a');
    loop.max_chunk = 1 << 20;
    const std::string after = "AFTER\r\n$ ";
    loop.filter = [&](const Bytes& b) {
        Bytes out = b;
        if (loop.tx.isDone() && b.size() >= 2 && b[b.size() - 2] == 'O' && b.back() == 'O')
            out.insert(out.end(), after.begin(), after.end());
        return out;
    };
    loop.run();
    ASSERT_EQ(loop.rx.result(), 0);
    EXPECT_EQ(loop.rx.unconsumed(), after.size());
    EXPECT_TRUE(loop.dst.files["a.bin"] == Bytes(3000, 'a'));
}

}  // namespace
}  // namespace orv::xfer::test

namespace orv::xfer::test {
namespace {

// A host whose tty dropped the sender's "OO" goes on with its own output: none of it is eaten.
TEST(ZmodemTransfer, OutputInPlaceOfTheClosingOIsLeftForTheTerminal) {
    // Here the filter swaps the final "OO" for the same 9 bytes; the transfer still ends with
    // result 0, and all 9 bytes are left unconsumed.
    ZmodemLoop loop({}, {}, {"/src/a.bin"});
    loop.src.files["/src/a.bin"] = Bytes(3000, 'a');
    loop.max_chunk = 1 << 20;
    const std::string after = "AFTER\r\n$ ";
    loop.filter = [&](const Bytes& b) {
        if (!loop.tx.isDone() || b.size() < 2 || b[b.size() - 2] != 'O' || b.back() != 'O')
            return b;
        Bytes out(b.begin(), b.end() - 2);
        out.insert(out.end(), after.begin(), after.end());
        return out;
    };
    loop.run();
    ASSERT_EQ(loop.rx.result(), 0);
    EXPECT_EQ(loop.rx.unconsumed(), after.size());
}

}  // namespace
}  // namespace orv::xfer::test
