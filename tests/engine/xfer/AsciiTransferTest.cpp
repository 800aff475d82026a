// ASCII upload and download: character notation, line ends, pacing on a fake clock, collection
// and the end of a download.

#include <gtest/gtest.h>

#include "XferTestSupport.h"
#include "xfer/AsciiReceiver.h"
#include "xfer/AsciiSender.h"
#include "xfer/TransferTimeouts.h"

namespace orv::xfer::test {
namespace {

using Ev = RecordingTransferEvents;

// A "^" form gives the character's code minus 64, so ^M gives 13, ^Q 17 and ^@ 0. Lower case is
// not folded, so ^m gives 45. A plain character works only as a start character. Empty text gives
// a start of 0 and no end.
TEST(AsciiOptions, CharacterNotation) {
    struct Case {
        std::string text;
        uint8_t start;
        std::optional<uint8_t> end;
    };
    const Case cases[] = {{"^M", 13, 13}, {"^m", 45, 45},           {"^Q", 17, 17},
                          {"^@", 0, 0},   {"A", 'A', std::nullopt}, {"", 0, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(decodeAsciiStartChar(c.text), c.start) << c.text;
        EXPECT_EQ(decodeAsciiEndChar(c.text), c.end) << c.text;
    }
}

// out, events and files are declared before tx, so they already exist when tx gets them in its
// constructor.
struct Upload {
    explicit Upload(Bytes data, AsciiOptions o = {}) : tx(out, events, files, o, "/d/f.txt") {
        files.files["/d/f.txt"] = std::move(data);
    }
    // Runs to the end with a fake clock, recording when each write went.
    void run() {
        // Writes made by start are all stamped with the starting time, one entry each, so times
        // stays parallel to out.writes.
        tx.start(now);
        times.assign(out.writes.size(), now);
        // The loop pumps while the sender asks for it. Only when it is idle does the clock jump to
        // its next deadline and tick. The round cap and the break on no deadline keep a stuck
        // sender from hanging the test.
        for (int i = 0; i < 1'000'000 && !tx.isDone(); ++i) {
            size_t before = out.writes.size();
            if (tx.wantsPump()) tx.pump(now);
            for (size_t w = before; w < out.writes.size(); ++w) times.push_back(now);
            // The clock never moves while more pumping is wanted, so only the sender's own
            // deadlines make time pass.
            if (tx.isDone() || tx.wantsPump()) continue;
            auto d = tx.nextDeadline();
            if (!d) break;
            now = *d;
            before = out.writes.size();
            tx.tick(now);
            for (size_t w = before; w < out.writes.size(); ++w) times.push_back(now);
        }
    }
    net::RecordingHostOutput out;
    Ev events;
    MemoryFileOps files;
    AsciiSender tx;
    uint64_t now = 0;
    std::vector<uint64_t> times;
};

// A bare LF is sent as CR LF, or as CR with strip_lf. An existing CR LF stays as it is or loses
// its LF, and lone CRs pass through. The start character ^Q (17) and the end character ^D (4) wrap
// everything.
TEST(AsciiTransfer, UploadLineEnds) {
    struct Case {
        std::string file;
        bool strip;
        std::string sent;
    };
    // 1023 x's put the CR last in the first 1024-byte chunk and the LF first in the next chunk.
    std::string x1023(1023, 'x');
    const Case cases[] = {
        {"a\nb\n", false, "a\r\nb\r\n"},
        {"a\nb\n", true, "a\rb\r"},
        {"a\r\nb", false, "a\r\nb"},
        {"a\r\nb", true, "a\rb"},
        {"\n\n", false, "\r\n\r\n"},
        {"a\r\rb", false, "a\r\rb"},
        // A CR LF pair split between two 1024-byte chunks stays one line end.
        {x1023 + "\r\nz", false, x1023 + "\r\nz"},
        {x1023 + "\r\nz", true, x1023 + "\rz"},
    };
    for (const auto& c : cases) {
        AsciiOptions o;
        o.strip_lf = c.strip;
        o.start_char = "^Q";
        o.end_char = "^D";
        Upload u(bytesOf(c.file), o);
        u.run();
        EXPECT_EQ(u.tx.result(), 0);
        EXPECT_EQ(u.out.all, Bytes{17} + bytesOf(c.sent) + Bytes{4}) << c.file.size();
    }
}

TEST(AsciiTransfer, UploadStartAndEndCharacters) {
    AsciiOptions o;
    o.end_char = "A";  // not in "^" form: no end character
    Upload u(bytesOf("hi"), o);
    u.run();
    EXPECT_EQ(u.out.all, Bytes{0} + bytesOf("hi") + Bytes{3});

    // With default options the start character is 0, the value decodeAsciiStartChar gives for
    // empty text.
    Upload empty({});
    empty.run();
    EXPECT_EQ(empty.tx.result(), 0);
    EXPECT_EQ(empty.out.all, Bytes{0}) << "an empty file sends only the start character";

    // Without delays a large file goes in few writes.
    Upload big(randomBytes(200000, 1));
    big.run();
    EXPECT_EQ(big.tx.result(), 0);
    // The bound allows one write for the start character, one for the end character, one per
    // kPumpBytes and one for the remainder.
    EXPECT_LE(big.out.writes.size(), 2u + 200000 / AsciiSender::kPumpBytes + 1);
    EXPECT_EQ(big.events.last_progress.bytes_done, 200000u);
}

// Each character waits 10 ms after the one before. The 100 ms line pause lands between CR and LF,
// so CR goes at 30 and LF at 130. The end character follows c at 140 with no wait.
TEST(AsciiTransfer, UploadPacing) {
    AsciiOptions o;
    o.char_delay_ms = 10;
    o.line_delay_ms = 100;
    Upload u(bytesOf("ab\nc"), o);
    u.run();
    EXPECT_EQ(u.tx.result(), 0);
    std::vector<Bytes> writes = {{0}, {'a'}, {'b'}, {'\r'}, {'\n'}, {'c'}, {3}};
    EXPECT_EQ(u.out.writes, writes);
    EXPECT_EQ(u.times, (std::vector<uint64_t>{0, 10, 20, 30, 130, 140, 140}));

    // While a pause runs nothing is pumped; the echo is dropped; cancel ends it.
    AsciiOptions slow;
    // With strip_lf, "one\n" becomes "one\r" and the 5000 ms line pause starts at once.
    slow.line_delay_ms = 5000;
    slow.strip_lf = true;
    net::RecordingHostOutput out;
    Ev events;
    MemoryFileOps files;
    files.files["f"] = bytesOf("one\ntwo\n");
    AsciiSender tx(out, events, files, slow, "f");
    tx.start(0);
    tx.pump(0);
    // The length is given explicitly so the leading NUL is kept instead of ending the string.
    EXPECT_EQ(out.all, bytesOf(std::string("\0one\r", 5)));
    EXPECT_FALSE(tx.wantsPump());
    EXPECT_EQ(tx.nextDeadline(), 5000u);
    // Echoed text fed during the pause is neither written nor stored, and the tick at 4999 sends
    // nothing.
    tx.feed(bytesOf("one\r\n"), 100);
    tx.tick(4999);
    EXPECT_EQ(out.all.size(), 5u);
    tx.tick(5000);
    EXPECT_EQ(out.all, bytesOf(std::string("\0one\rtwo\r", 9)));
    // A cancel gives -11 and leaves no deadline behind.
    tx.cancel(6000);
    EXPECT_EQ(tx.result(), -11);
    EXPECT_EQ(tx.nextDeadline(), std::nullopt);
}

// The same member order as Upload holds. The receiver starts at time 0 as soon as it is built.
struct Download {
    explicit Download(AsciiOptions o = {}) : rx(out, events, files, o, "dl/cap.txt") {
        rx.start(0);
    }
    net::RecordingHostOutput out;
    Ev events;
    MemoryFileOps files;
    AsciiReceiver rx;
};

TEST(AsciiTransfer, DownloadEndsAtTheEndCharacter) {
    AsciiOptions o;
    o.start_char = "^Q";
    o.end_char = "^D";
    // "line one\r\nline two" is 18 bytes, so ^D sits at index 18 and the first 19 bytes run up to
    // and include it.
    Bytes stream = bytesOf("line one\r\nline two\x04 trailing");
    for (size_t split : {size_t(1), size_t(7), stream.size()}) {
        Download d(o);
        for (size_t pos = 0; pos < stream.size() && !d.rx.isDone(); pos += split)
            d.rx.feed(std::span(stream).subspan(pos, std::min(split, stream.size() - pos)), 1);
        EXPECT_EQ(d.rx.result(), 0);
        EXPECT_EQ(d.out.all, Bytes{17});
        // The end character and what came with it in the same read are kept.
        Bytes want(stream.begin(), stream.begin() + 19);
        // Fed byte by byte, the file stops exactly at ^D.
        if (split == 1) {
            EXPECT_EQ(d.files.files["dl/cap.txt"], want);
        }
        // Fed in one read, the text after ^D from the same read stays in the file.
        if (split == stream.size()) {
            EXPECT_EQ(d.files.files["dl/cap.txt"], stream);
        }
    }
}

TEST(AsciiTransfer, DownloadCollectsAndKeepsEverythingOnCancel) {
    Download d;
    EXPECT_EQ(d.rx.nextDeadline(), std::nullopt) << "no idle time before the first data";
    Bytes data = randomBytes(3000, 2);
    // No byte 4 is left in the data, so nothing in it can end the download.
    std::replace(data.begin(), data.end(), uint8_t(4), uint8_t(5));
    d.rx.feed(data, 10);
    // 3000 bytes make two full 1024-byte writes, 2048 bytes in all, with 952 still held.
    EXPECT_EQ(d.files.writeCount(), 2u);  // two whole 1024-byte collections
    d.rx.cancel(20);
    EXPECT_EQ(d.rx.result(), -11);
    // The cancel writes out the 952 held bytes, so the file matches the data whole.
    EXPECT_EQ(d.files.files["dl/cap.txt"], data);
    EXPECT_EQ(d.out.all, Bytes{0}) << "no CAN on an ASCII cancel";
}

// With max_errors 2, the first two idle timeouts count as retries and the third ends the download.
TEST(AsciiTransfer, DownloadIdleTimeout) {
    AsciiOptions o;
    o.max_errors = 2;
    Download d(o);
    d.rx.feed(bytesOf("partial"), 1000);
    // The idle wait counts from the time of the last data, here 1000.
    EXPECT_EQ(d.rx.nextDeadline(), 1000 + kReceiveIdleMs);
    d.rx.tick(1000 + kReceiveIdleMs);
    d.rx.tick(1000 + 2 * kReceiveIdleMs);
    EXPECT_FALSE(d.rx.isDone());
    d.rx.tick(1000 + 3 * kReceiveIdleMs);
    EXPECT_EQ(d.rx.result(), -8);
    // After the start character 0, three 0x18 bytes are sent when the timeout ends the download.
    EXPECT_EQ(d.out.all, (Bytes{0, 0x18, 0x18, 0x18}));
    EXPECT_EQ(d.files.files["dl/cap.txt"], bytesOf("partial"));
    EXPECT_EQ(d.events.all<Ev::Error>().back().text, "timeout");
    EXPECT_EQ(d.events.all<Ev::Retry>().size(), 2u);
}

TEST(AsciiTransfer, DownloadFileFailures) {
    Download w;
    w.files.fail_write = true;
    // The write first fails when a full 1024-byte collection is reached, and the result is -5.
    w.rx.feed(Bytes(1024, 'a'), 1);
    EXPECT_EQ(w.rx.result(), -5);
    EXPECT_EQ(w.events.all<Ev::Error>().back().text, "file seek/write error");

    net::RecordingHostOutput out;
    Ev events;
    MemoryFileOps files;
    // A create failure ends the download in start with -4, before even the start character is
    // sent.
    files.fail_create = true;
    AsciiReceiver rx(out, events, files, AsciiOptions{}, "x");
    rx.start(0);
    EXPECT_EQ(rx.result(), -4);
    EXPECT_TRUE(out.all.empty());
}

}  // namespace
}  // namespace orv::xfer::test
