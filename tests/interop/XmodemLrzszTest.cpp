// The XMODEM and YMODEM engines against lrzsz's sx, rx, sb and rb, run as child processes joined
// to a poll() loop by pipes, with a real clock and nothing in between.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "EnginePipe.h"
#include "net/HostOutput.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"
#include "xfer/XmodemReceiver.h"
#include "xfer/XmodemSender.h"
#include "xfer/YmodemSender.h"

namespace fs = std::filesystem;
using namespace orv::xfer;
using namespace orv::test;
using Bytes = PeerBytes;
using TempDir = PeerTempDir;
using Child = EngineChild;

namespace {

// The bytes are built with an explicit length of 17 so that the embedded NUL is copied rather than
// ending the string. The literal is split after the two hex escapes because a hex escape takes
// every hex digit that follows it, and "\xffd" would be read as one escape.
const Bytes kTricky = [] {
    std::string s(
        "a\r\nb\r\0c\xff\xff"
        "d\x18\x18\x11\x13\x01\x8d\r",
        17);
    // The tail has no NUL, so the plain C-string append is enough. With it, kTricky is 17 + 22 =
    // 39 bytes long.
    s += "@\r@\x8d then plain text\r\n";
    return Bytes(s.begin(), s.end());
}();

// An XMODEM file as stored: the data, then padding up to a whole number of 128-byte blocks, the
// padding all one byte value (`pad`).
void expectPadded(const Bytes& got, const Bytes& data, uint8_t pad, const std::string& what) {
    // ASSERT leaves the helper at once if the received file is shorter than the data. The unsigned
    // subtraction two checks down would otherwise wrap to a huge value.
    ASSERT_GE(got.size(), data.size()) << what;
    // Worked example: the 39-byte tricky file must arrive as 128 bytes, 89 of them padding. The
    // 4096-byte k4.bin is already a whole number of blocks and must arrive with no padding at all.
    EXPECT_EQ(got.size() % 128, 0u) << what;
    // The padding can be at most one block short of 1024, the largest block size used here
    // (Xmodem1k).
    EXPECT_LT(got.size() - data.size(), 1024u) << what;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin())) << what;
    // Every byte past the data must equal `pad`. The callers pass 0x1A for what sx sends and 0 for
    // what rx stores.
    EXPECT_TRUE(std::all_of(got.begin() + data.size(), got.end(), [&](uint8_t b) {
        return b == pad;
    })) << what;
}

// std::system gives 0 only when the whole && chain succeeds, so all four programs must be found on
// PATH.
bool haveLrzsz() {
    return std::system(
               "command -v sx >/dev/null && command -v rx >/dev/null && "
               "command -v sb >/dev/null && command -v rb >/dev/null") == 0;
}

class XmodemLrzsz : public ::testing::Test {
  protected:
    void SetUp() override {
        // A missing lrzsz fails the test rather than skipping it. A fatal failure in SetUp keeps
        // gtest from running the test body.
        if (!haveLrzsz()) FAIL() << "lrzsz is missing: apt-get install lrzsz";
        // sb in YMODEM-G mode exits without waiting for the answer to its end block: writing
        // that answer then fails rather than killing the test.
        signal(SIGPIPE, SIG_IGN);
    }
};

using P = TransferProtocol;

// The function-local static is built once, on first call, and shared by every test. Tests that
// change the set work on a copy of it.
const std::vector<std::pair<std::string, Bytes>>& sampleFiles() {
    static const std::vector<std::pair<std::string, Bytes>> files = {
        {"random.bin", randomBytes(256 * 1024, 1)},
        {"tricky.txt", kTricky},
        {"k4.bin", randomBytes(4096, 2)}};
    return files;
}

TEST_F(XmodemLrzsz, DownloadFromSx) {
    struct Variant {
        const char* name;
        P protocol;
        std::vector<std::string> sx_options;
    };
    // Each row pairs the engine's protocol with sx's options. Only the 1k row passes -k for
    // 1024-byte blocks.
    const Variant variants[] = {
        {"checksum", P::Xmodem, {}}, {"crc", P::XmodemCrc, {}}, {"1k", P::Xmodem1k, {"-k"}}};
    for (const auto& v : variants) {
        for (const auto& [name, data] : sampleFiles()) {
            std::string what = std::string(v.name) + " " + name;
            // A fresh directory for each file, and sx is started in it and given only the bare
            // name.
            TempDir dir;
            writeFile(dir.path / name, data);
            std::vector<std::string> args = {"sx"};
            args.insert(args.end(), v.sx_options.begin(), v.sx_options.end());
            args.push_back(name);
            Child child(dir.path, args);
            PipeOutput out;
            NullTransferEvents events;
            MemoryFileOps mem;
            // The received data goes to the in-memory store under the fixed name "saved.bin",
            // which the padding check reads back.
            XmodemReceiver rx(out, events, mem, XmodemOptions{v.protocol}, "saved.bin");
            rx.start(nowMs());
            drive(rx, child, out);
            EXPECT_EQ(rx.result(), 0) << what;
            // Both sides must report success. The wait gives the child 5 s to exit and checks its
            // status.
            EXPECT_EQ(child.wait(5000), 0) << what;
            expectPadded(mem.files["saved.bin"], data, 0x1A, what);
        }
    }
}

TEST_F(XmodemLrzsz, UploadToRx) {
    struct Variant {
        const char* name;
        P protocol;
        std::vector<std::string> rx_options;
    };
    // rx is passed -c for both CRC rows, so the checksum row is the only one left to the default.
    const Variant variants[] = {
        {"checksum", P::Xmodem, {}}, {"crc", P::XmodemCrc, {"-c"}}, {"1k", P::Xmodem1k, {"-c"}}};
    for (const auto& v : variants) {
        for (const auto& [name, data] : sampleFiles()) {
            std::string what = std::string(v.name) + " " + name;
            TempDir dir;
            MemoryFileOps mem;
            // The source exists only in the in-memory store under "/up/". rx writes the real file
            // into the temporary directory under the bare name.
            mem.files["/up/" + name] = data;
            std::vector<std::string> args = {"rx"};
            args.insert(args.end(), v.rx_options.begin(), v.rx_options.end());
            args.push_back(name);
            Child child(dir.path, args);
            PipeOutput out;
            NullTransferEvents events;
            XmodemSender tx(out, events, mem, XmodemOptions{v.protocol}, "/up/" + name);
            tx.start(nowMs());
            drive(tx, child, out);
            EXPECT_EQ(tx.result(), 0) << what;
            EXPECT_EQ(child.wait(5000), 0) << what;
            // check() is the block check the sender ended up with: the plain checksum for the
            // Xmodem row and CRC for the other two.
            EXPECT_EQ(tx.check(),
                      v.protocol == P::Xmodem ? XmodemCheck::Checksum : XmodemCheck::Crc);
            // rx's stored file is padded with zero bytes, where sx's padding was 0x1A.
            expectPadded(readFile(dir.path / name), data, 0, what);
        }
    }
}

TEST_F(XmodemLrzsz, DownloadBatchFromSb) {
    struct Variant {
        const char* name;
        P protocol;
        std::vector<std::string> sb_options;
    };
    const Variant variants[] = {
        {"128", P::Ymodem, {}}, {"1k", P::Ymodem, {"-k"}}, {"ymodem-g", P::YmodemG, {"-k"}}};
    for (const auto& v : variants) {
        TempDir dir;
        // This is a copy of the shared set, so the two changes below stay within this test.
        auto files = sampleFiles();
        // A zero-length file at the end of the batch.
        files.push_back({"empty.dat", {}});
        // random.bin grows to 1 MiB with a different seed, so the batch carries a file far larger
        // than the sample's.
        files[0].second = randomBytes(1 << 20, 3);
        std::vector<std::string> args = {"sb"};
        args.insert(args.end(), v.sb_options.begin(), v.sb_options.end());
        for (auto& [n, d] : files) {
            writeFile(dir.path / n, d);
            args.push_back(n);
        }
        Child child(dir.path, args);
        PipeOutput out;
        NullTransferEvents events;
        MemoryFileOps mem;
        // No file name is given: in a batch receive the names come from the sender's header
        // blocks.
        XmodemReceiver rx(out, events, mem, XmodemOptions{v.protocol});
        rx.start(nowMs());
        drive(rx, child, out);
        EXPECT_EQ(rx.result(), 0) << v.name;
        EXPECT_EQ(child.wait(5000), 0) << v.name;
        for (auto& [n, d] : files) {
            ASSERT_TRUE(mem.files.count(n)) << v.name << " " << n;
            // Each file must match to the byte with no padding, because the receiver cuts it to
            // the length that sb announced; empty.dat must exist, though empty.
            EXPECT_TRUE(mem.files[n] == d) << v.name << " " << n << " exact length";
        }
    }
}

TEST_F(XmodemLrzsz, UploadBatchToRb) {
    TempDir dir;
    auto files = sampleFiles();
    files.push_back({"empty.dat", {}});
    // As in the download test: a 1 MiB random.bin, and empty.dat added to the batch.
    files[0].second = randomBytes(1 << 20, 4);
    MemoryFileOps mem;
    std::vector<std::string> paths;
    for (auto& [n, d] : files) {
        mem.files["/up/" + n] = d;
        paths.push_back("/up/" + n);
    }
    // rb takes no arguments and saves each file in its working directory under the name the sender
    // gives.
    Child child(dir.path, {"rb"});
    PipeOutput out;
    NullTransferEvents events;
    // The sender is given every path in order, empty.dat last.
    YmodemSender tx(out, events, mem, XmodemOptions{P::Ymodem}, paths);
    tx.start(nowMs());
    drive(tx, child, out);
    EXPECT_EQ(tx.result(), 0);
    EXPECT_EQ(child.wait(5000), 0);
    for (auto& [n, d] : files) {
        // rb leaves no file for the zero-length entry, so it is checked for absence instead of
        // contents.
        if (d.empty()) {
            EXPECT_FALSE(fs::exists(dir.path / n)) << "an empty file is skipped";
            continue;
        }
        EXPECT_TRUE(readFile(dir.path / n) == d) << n;
    }
}

}  // namespace
