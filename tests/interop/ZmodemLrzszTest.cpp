// The ZMODEM engines against lrzsz's sz and rz, run as child processes joined to a poll() loop
// by pipes, with a real clock and nothing in between.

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
#include <map>
#include <random>
#include <string>
#include <vector>

#include "EnginePipe.h"
#include "net/HostOutput.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"
#include "xfer/ZmodemReceiver.h"
#include "xfer/ZmodemSender.h"

namespace fs = std::filesystem;
using namespace orv::xfer;
using namespace orv::test;
using Bytes = PeerBytes;
using TempDir = PeerTempDir;
using Child = EngineChild;

namespace {

// The same bytes as in the XMODEM test: the explicit 17 keeps the embedded NUL, and the split
// literal stops the hex escape from taking the 'd'.
const Bytes kTricky = [] {
    std::string s(
        "a\r\nb\r\0c\xff\xff"
        "d\x18\x18\x11\x13\x01\x8d\r",
        17);
    s += "@\r@\x8d then plain text\r\n";
    return Bytes(s.begin(), s.end());
}();

// Counts only error events whose text is exactly "File is zero length". The bool comparison adds 1
// or 0.
struct RecordingEvents : NullTransferEvents {
    void error(std::string_view t) override { zero_length += t == "File is zero length"; }
    int zero_length = 0;
};

// Only sz and rz are needed here; 0 means both were found.
bool haveLrzsz() {
    return std::system("command -v sz >/dev/null && command -v rz >/dev/null") == 0;
}

struct Download {
    const char* name;
    std::vector<std::string> sz_options;
};

class ZmodemLrzsz : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveLrzsz()) FAIL() << "lrzsz is missing: apt-get install lrzsz";
    }
};

TEST_F(ZmodemLrzsz, DownloadFromSz) {
    // Every row runs the same three files. "-e" and "-8" are added to sz's command line after -q.
    const Download variants[] = {{"default", {}}, {"escape all", {"-e"}}, {"8 KiB", {"-8"}}};
    for (const auto& v : variants) {
        TempDir dir;
        // std::map iterates in key order, so sz is given empty.dat, random.bin and tricky.txt in
        // that order, not as written.
        std::map<std::string, Bytes> files = {
            {"random.bin", randomBytes(1 << 20, 1)}, {"tricky.txt", kTricky}, {"empty.dat", {}}};
        for (auto& [n, d] : files) writeFile(dir.path / n, d);
        std::vector<std::string> args = {"sz", "-q"};
        args.insert(args.end(), v.sz_options.begin(), v.sz_options.end());
        for (auto& [n, d] : files) args.push_back(n);
        Child child(dir.path, args);
        PipeOutput out;
        NullTransferEvents events;
        MemoryFileOps mem;
        // Default options: every received file is new to the empty in-memory store.
        ZmodemReceiver rx(out, events, mem, ZmodemOptions{});
        rx.start(nowMs());
        drive(rx, child, out);
        EXPECT_EQ(rx.result(), 0) << v.name;
        EXPECT_EQ(child.wait(5000), 0) << v.name;
        for (auto& [n, d] : files) {
            ASSERT_TRUE(mem.files.count(n)) << v.name << " " << n;
            // Exact equality: the 1 MiB file, the tricky bytes, and an empty entry that must exist
            // for empty.dat.
            EXPECT_TRUE(mem.files[n] == d) << v.name << " " << n;
        }
    }
}

TEST_F(ZmodemLrzsz, ResumeFromSzAndSkipExisting) {
    TempDir dir;
    Bytes data = randomBytes(300000, 2);
    writeFile(dir.path / "part.bin", data);
    writeFile(dir.path / "same.bin", randomBytes(5000, 3));
    {
        // sz is started with -r for part.bin alone.
        Child child(dir.path, {"sz", "-q", "-r", "part.bin"});
        PipeOutput out;
        NullTransferEvents events;
        MemoryFileOps mem;
        // The receiver already holds the first 123456 of 300000 bytes; with crash_recover set, the
        // rest must be appended to it.
        mem.files["part.bin"] = Bytes(data.begin(), data.begin() + 123456);
        ZmodemOptions o;
        o.crash_recover = true;
        ZmodemReceiver rx(out, events, mem, o);
        rx.start(nowMs());
        drive(rx, child, out);
        EXPECT_EQ(rx.result(), 0);
        // The first entry in the store's operation log must be the opening of the file that
        // already exists.
        EXPECT_EQ(mem.log.front(), "open part.bin");  // kept, not created again
        EXPECT_TRUE(mem.files["part.bin"] == data);
        EXPECT_EQ(child.wait(5000), 0);
    }
    {
        Child child(dir.path, {"sz", "-q", "same.bin", "part.bin"});
        PipeOutput out;
        NullTransferEvents events;
        MemoryFileOps mem;
        // The local same.bin (5000 'x' bytes) differs from the host's random 5000 bytes. If
        // skip_existing were ignored, it would be overwritten and the equality below would fail.
        Bytes mine(5000, 'x');
        mem.files["same.bin"] = mine;
        ZmodemOptions o;
        o.skip_existing = true;
        ZmodemReceiver rx(out, events, mem, o);
        rx.start(nowMs());
        drive(rx, child, out);
        EXPECT_EQ(rx.result(), 0);
        EXPECT_TRUE(mem.files["same.bin"] == mine);
        // part.bin is not in this fresh store, so it is received whole from the host's full copy.
        EXPECT_TRUE(mem.files["part.bin"] == data);
        // Only waited for; the child's exit status is not checked in this case.
        child.wait(5000);
    }
}

TEST_F(ZmodemLrzsz, UploadToRz) {
    for (bool escape : {false, true}) {
        TempDir dir;
        // A vector, so the files are sent in the order written, with empty.dat between the others.
        std::vector<std::pair<std::string, Bytes>> files = {{"random.bin", randomBytes(1 << 20, 4)},
                                                            {"tricky.txt", kTricky},
                                                            {"empty.dat", {}},
                                                            {"k3.bin", randomBytes(3072, 5)}};
        MemoryFileOps mem;
        std::vector<std::string> paths;
        for (auto& [n, d] : files) {
            mem.files["/up/" + n] = d;
            paths.push_back("/up/" + n);
        }
        std::vector<std::string> args = {"rz", "-q"};
        // The escaped row passes -e to rz.
        if (escape) args.push_back("-e");
        Child child(dir.path, args);
        PipeOutput out;
        RecordingEvents events;
        ZmodemSender tx(out, events, mem, ZmodemOptions{}, paths);
        tx.start(nowMs());
        drive(tx, child, out);
        EXPECT_EQ(tx.result(), 0) << escape;
        EXPECT_EQ(child.wait(5000), 0) << escape;
        for (auto& [n, d] : files) {
            // rz creates no file for empty.dat, so only its absence is checked.
            if (d.empty()) {
                EXPECT_FALSE(fs::exists(dir.path / n)) << "an empty file is skipped";
                continue;
            }
            EXPECT_TRUE(readFile(dir.path / n) == d) << escape << " " << n;
        }
        // Each pass sees exactly one zero-length error, the one for empty.dat.
        EXPECT_EQ(events.zero_length, 1);
    }
}

}  // namespace
