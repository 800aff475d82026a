// XMODEM and YMODEM senders into receivers through memory: every protocol with the files that
// matter, any split of the input, and a YMODEM batch.

#include <gtest/gtest.h>

#include "XmodemTestSupport.h"

namespace orv::xfer::test {
namespace {

using P = TransferProtocol;

struct FileCase {
    const char* name;
    Bytes data;
};

std::vector<FileCase> fileCases() {
    return {{"random", randomBytes(1 << 20, 3)},
            {"tricky", trickyBytes()},
            {"one block", randomBytes(128, 4)},
            {"eight blocks", randomBytes(128 * 8, 5)},
            {"three 1K blocks", randomBytes(1024 * 3, 6)},
            {"one byte", bytesOf("x")}};
}

TEST(XmodemTransfer, XmodemProtocolsCarryEveryFile) {
    for (P p : {P::Xmodem, P::XmodemCrc, P::Xmodem1k}) {
        size_t block = p == P::Xmodem1k ? 1024 : 128;
        for (const auto& f : fileCases()) {
            XmodemLoop loop(p, {"/up/file.bin"}, "down/saved.bin");
            loop.src.files["/up/file.bin"] = f.data;
            loop.run();
            ASSERT_EQ(loop.tx->result(), 0) << int(p) << " " << f.name;
            ASSERT_EQ(loop.rx.result(), 0) << int(p) << " " << f.name;
            EXPECT_EQ(loop.dst.files["down/saved.bin"], padded(f.data, block))
                << int(p) << " " << f.name;
            EXPECT_EQ(loop.rx_events.all<RecordingTransferEvents::FileName>().front().name,
                      "saved.bin");
            EXPECT_EQ(loop.tx_events.last_progress.bytes_done, f.data.size());
            EXPECT_TRUE(loop.rx_events.all<RecordingTransferEvents::Retry>().empty());
        }
    }
}

TEST(XmodemTransfer, ReceiverChoosesTheCheck) {
    for (auto [p, check] :
         {std::pair{P::Xmodem, XmodemCheck::Checksum}, {P::XmodemCrc, XmodemCheck::Crc}}) {
        XmodemLoop loop(p, {"f"});
        loop.src.files["f"] = randomBytes(300, 7);
        loop.run();
        EXPECT_EQ(loop.rx.result(), 0);
        EXPECT_EQ(static_cast<XmodemSender&>(*loop.tx).check(), check);
    }
}

TEST(XmodemTransfer, YmodemProtocolsCarryEveryFileAtItsLength) {
    for (P p : {P::Ymodem, P::YmodemG}) {
        for (const auto& f : fileCases()) {
            XmodemLoop loop(p, {"/up/dir/file.bin"});
            loop.src.files["/up/dir/file.bin"] = f.data;
            loop.run();
            ASSERT_EQ(loop.tx->result(), 0) << int(p) << " " << f.name;
            ASSERT_EQ(loop.rx.result(), 0) << int(p) << " " << f.name;
            EXPECT_EQ(loop.dst.files["file.bin"], f.data) << int(p) << " " << f.name;
            EXPECT_EQ(loop.rx_events.all<RecordingTransferEvents::FileSize>().back().text,
                      std::to_string(f.data.size()));
        }
    }
}

TEST(XmodemTransfer, YmodemBatchSkipsEmptyFiles) {
    for (P p : {P::Ymodem, P::YmodemG}) {
        for (size_t chunk : {size_t(1), size_t(4096)}) {
            std::vector<std::pair<std::string, Bytes>> files = {{"a.bin", randomBytes(5000, 8)},
                                                                {"empty.txt", {}},
                                                                {"tricky.txt", trickyBytes()},
                                                                {"c.dat", randomBytes(2048, 9)}};
            std::vector<std::string> paths;
            for (auto& [n, d] : files) paths.push_back("/src/" + n);
            XmodemLoop loop(p, paths);
            loop.max_chunk = chunk;
            for (auto& [n, d] : files) loop.src.files["/src/" + n] = d;
            loop.run();
            ASSERT_EQ(loop.tx->result(), 0) << int(p);
            ASSERT_EQ(loop.rx.result(), 0) << int(p);
            for (auto& [n, d] : files) {
                if (d.empty()) {
                    EXPECT_FALSE(loop.dst.files.count(n)) << "no block 0 for an empty file";
                    continue;
                }
                EXPECT_EQ(loop.dst.files[n], d) << int(p) << " " << n;
            }
            auto errors = loop.tx_events.all<RecordingTransferEvents::Error>();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].text, "File is zero length");
        }
    }
}

TEST(XmodemTransfer, EmptyFilesSendNothing) {
    XmodemLoop x(P::XmodemCrc, {"e"});
    x.src.files["e"] = {};
    x.tx->start(0);
    EXPECT_TRUE(x.tx->isDone());
    EXPECT_EQ(x.tx->result(), 0);
    EXPECT_TRUE(x.to_rx.pending.empty());

    // A batch of empty files still ends the receiver's batch.
    XmodemLoop y(P::Ymodem, {"e1", "e2"});
    y.src.files["e1"] = {};
    y.src.files["e2"] = {};
    y.run();
    EXPECT_EQ(y.tx->result(), 0);
    EXPECT_EQ(y.rx.result(), 0);
    EXPECT_TRUE(y.dst.files.empty());
}

// Each block is answered in one write as soon as it is whole, and each block goes in one write.
TEST(XmodemTransfer, OneWritePerBlockAndAnswer) {
    XmodemLoop loop(P::Xmodem1k, {"f"});
    loop.src.files["f"] = randomBytes(10 * 1024, 10);
    loop.run();
    ASSERT_EQ(loop.rx.result(), 0);
    EXPECT_EQ(loop.to_rx.writes, 10u + 1u);       // ten blocks, EOT
    EXPECT_EQ(loop.to_tx.writes, 1u + 10u + 1u);  // "C", ten ACK, ACK of EOT
}

// Damage on the way is answered with NAK and the block comes again.
TEST(XmodemTransfer, DamagedBlocksAreSentAgain) {
    for (P p : {P::XmodemCrc, P::Ymodem}) {
        XmodemLoop loop(p, {"f.bin"}, "f.bin");
        Bytes data = randomBytes(20000, 12);
        loop.src.files["f.bin"] = data;
        int n = 0;
        loop.filter = [&](const Bytes& b) {
            Bytes out = b;
            if (++n % 5 == 0 && out.size() > 100) out[50] ^= 1;
            return out;
        };
        loop.run();
        ASSERT_EQ(loop.rx.result(), 0) << int(p);
        EXPECT_EQ(loop.dst.files["f.bin"], p == P::Ymodem ? data : padded(data, 128));
        auto retries = loop.rx_events.all<RecordingTransferEvents::Retry>();
        ASSERT_FALSE(retries.empty());
        EXPECT_EQ(retries[0].text, "crc error");
        EXPECT_FALSE(loop.tx_events.all<RecordingTransferEvents::Retry>().empty());
    }
}

// With pacing after a loss (live sessions), the resend and the blocks after it wait a little
// after each answer, the wait halving again once the line stays clean; the file is unchanged.
TEST(XmodemTransfer, BlocksArePacedAfterALossUntilTheLineStaysClean) {
    XmodemLoop loop(P::XmodemCrc, {"f"}, "f");
    loop.options.block_pace_after_loss_ms = 20;
    loop.tx =
        std::make_unique<XmodemSender>(loop.to_rx, loop.tx_events, loop.src, loop.options, "f");
    const Bytes data = randomBytes(200 * 128, 13);
    loop.src.files["f"] = data;
    std::vector<uint64_t> at;  // when each block reached the receiver
    loop.max_chunk = 1 << 20;
    loop.filter = [&](const Bytes& b) {
        Bytes out = b;
        if (b.size() < 100) return out;
        at.push_back(loop.now);
        if (at.size() == 5) out[50] ^= 1;  // the fifth block arrives damaged once
        return out;
    };
    loop.run();
    ASSERT_EQ(loop.rx.result(), 0);
    EXPECT_EQ(loop.dst.files["f"], data);
    ASSERT_EQ(at.size(), 201u);
    EXPECT_EQ(at[4], at[0]);                  // at once while nothing was lost
    EXPECT_EQ(at[5] - at[4], 20u);            // the resend waits
    EXPECT_EQ(at[6] - at[5], 20u);            // and so do the blocks after it
    EXPECT_EQ(at[5 + 33] - at[5 + 32], 10u);  // halved after 32 clean answers
    EXPECT_EQ(at[200], at[199]);              // back to at once
}

}  // namespace
}  // namespace orv::xfer::test
