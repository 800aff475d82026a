// Session capture against a real terminal: what reaches the log, when it is written, and what
// happens when the log cannot be created or written.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../SingleByteEntry.h"
#include "net/HostOutput.h"
#include "output/SessionCapture.h"
#include "term/Terminal.h"

using orv::book::SessionEntry;
using orv::output::SessionCapture;
using State = SessionCapture::State;

namespace {

// Files in memory; every append is recorded as one block.
struct MemorySink : orv::output::CaptureSink {
    // Log contents by path; create empties an existing file, and append adds to it.
    std::map<std::filesystem::path, std::string> files;
    // Size of each successful append, in order, so tests can see when and in what pieces
    // SessionCapture writes.
    std::vector<std::size_t> blocks;
    // These two flags make create or append report failure without touching any file.
    bool refuseCreate = false;
    bool refuseAppend = false;
    bool exists(const std::filesystem::path& f) override { return files.count(f) != 0; }
    bool create(const std::filesystem::path& f) override {
        if (refuseCreate) return false;
        files[f].clear();
        return true;
    }
    bool append(const std::filesystem::path& f, std::span<const uint8_t> bytes) override {
        if (refuseAppend) return false;
        files[f].append(bytes.begin(), bytes.end());
        blocks.push_back(bytes.size());
        return true;
    }
};

// A terminal whose fed text reaches SessionCapture through the capture hook, with logs kept in
// MemorySink under /data and failure messages collected in reports.
struct Rig {
    SessionEntry entry = orv::test::singleByteEntry();
    orv::net::NullHostOutput out;
    MemorySink sink;
    std::unique_ptr<orv::term::Terminal> term;
    std::unique_ptr<SessionCapture> capture;
    std::vector<std::string> reports;
    const std::filesystem::path log = "/data/myhost.log";

    // type becomes terminal_type; the entry name myhost gives the log path /data/myhost.log.
    explicit Rig(int type = 4) {
        entry.terminal_type = static_cast<int16_t>(type);
        orv::book::setText(entry.entry_name, "myhost");
        term = std::make_unique<orv::term::Terminal>(entry, out, 200);
        capture = std::make_unique<SessionCapture>(entry, sink, "/data");
        capture->setScreen(&term->screen());
        capture->setFailureHandler([this](const std::string& r) { reports.push_back(r); });
        term->setCaptureHook(capture.get());
    }
    void push(std::string_view s) {
        term->feed(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    }
    // operator[] inserts an empty file when none exists, so a missing log reads as empty text.
    std::string logged() { return sink.files[log]; }
};

TEST(SessionCapture, LogHoldsTheTextAsTheTerminalTakesIt) {
    const struct {
        const char* name;
        int type;
        bool strip;
        std::string received;
        std::string logged;
    } cases[] = {
        {"tab from column 3 is 5 spaces", 4, false, "abc\td", "abc     d"},
        {"tab at a stop is 8 spaces", 4, false, "12345678\tx", "12345678        x"},
        {"tab after a deferred wrap counts from the cursor", 4, false, std::string(80, 'w') + "\t",
         std::string(80, 'w') + "        "},
        {"sequences and their effect are absent", 4, false,
         "one\x1b[2J\x1b[H\x1b[1;31mtwo\x1b[0m\r\n", "onetwo\r\n"},
        {"VT52 sequences are absent", 3, false, "a\x1bHb\x1bY  c", "abc"},
        {"controls other than NUL pass unchanged", 4, false, std::string("a\0\b\x07\r\n", 6),
         "a\b\x07\r\n"},
        {"high bit kept", 4, false, "\xc1", "\xc1"},
        {"high bit stripped", 4, true, "\xc1\x80", "A"},
        {"TTY logs every byte", 1, false, "\x1b[2Jx", "\x1b[2Jx"},
        {"8-bit C1 of a VT220 is not logged", 6, false,
         "a\x9b"
         "2Jb",
         "ab"},
    };
    // Tab cases: from column 3 a tab reaches column 8 (5 spaces), and from column 8, already a
    // stop, it reaches 16 (8 spaces).
    for (const auto& c : cases) {
        Rig rig(c.type);
        // With strip_high_bit set, 0xC1 loses bit 7 and is logged as A, while 0x80 becomes NUL,
        // which the log leaves out.
        rig.entry.strip_high_bit = c.strip ? 1 : 0;
        ASSERT_EQ(rig.capture->start(), State::On) << c.name;
        rig.push(c.received);
        EXPECT_TRUE(rig.sink.blocks.empty()) << c.name;  // below one block nothing is written yet
        // finish writes whatever is still held, so the whole text is in the log only after this
        // call.
        rig.capture->finish();
        EXPECT_EQ(rig.logged(), c.logged) << c.name;
    }
}

TEST(SessionCapture, WritesBlocksOfAtLeast512AndTheRestAtTheEnd) {
    Rig rig;
    rig.capture->start();
    // 511 bytes stay held; the 512th reaches the block size, and all 512 are written as one
    // append.
    rig.push(std::string(511, 'x'));
    EXPECT_TRUE(rig.sink.blocks.empty());
    rig.push("y");
    EXPECT_EQ(rig.sink.blocks, std::vector<std::size_t>{512});
    // A tab that crosses the mark is written whole with its block: 510 + 8 spaces (column 40).
    rig.push("\r\n" + std::string(466, 'z') + "\r\n" + std::string(40, 'z'));
    rig.push("\t");
    EXPECT_EQ(rig.sink.blocks, (std::vector<std::size_t>{512, 518}));
    rig.push("tail");
    // The 4 bytes of tail are below the block size and wait.
    EXPECT_EQ(rig.capture->held(), 4u);
    rig.capture->finish();
    // finish sends the remainder as a last short block and turns capture off.
    EXPECT_EQ(rig.sink.blocks.back(), 4u);
    // 1034 bytes: every byte fed, with the tab counted as 8 spaces, reaches the log exactly once.
    EXPECT_EQ(rig.logged().size(), 512u + 518u + 4u);
    EXPECT_EQ(rig.capture->state(), State::Off);
    rig.push("after");  // no capture any more
    EXPECT_EQ(rig.capture->held(), 0u);
}

TEST(SessionCapture, ExistingLogIsOverwrittenOrAppendedToAsAnswered) {
    // An existing log makes start ask first. answer(true) truncates it through create, and
    // answer(false) appends after the old text.
    for (bool overwrite : {true, false}) {
        Rig rig;
        rig.sink.files[rig.log] = "old\r\n";
        ASSERT_EQ(rig.capture->start(), State::Asking);
        EXPECT_TRUE(rig.capture->on());  // the check mark is set while asking
        rig.push("early ");              // arrives before the answer: held, not lost
        EXPECT_EQ(rig.capture->answer(overwrite), State::On);
        rig.push("late");
        rig.capture->finish();
        EXPECT_EQ(rig.logged(), overwrite ? "early late" : "old\r\nearly late");
    }
}

// finish while still asking keeps the held text out of the log. The later answer writes it and,
// since the session is over, leaves capture Off.
TEST(SessionCapture, SessionEndingWhileAskingIsLoggedOnceAnswered) {
    Rig rig;
    rig.sink.files[rig.log] = "old|";
    rig.capture->start();
    rig.push("said before the end");
    rig.capture->finish();
    EXPECT_FALSE(rig.capture->on());
    EXPECT_EQ(rig.logged(), "old|");
    rig.capture->answer(false);
    EXPECT_EQ(rig.logged(), "old|said before the end");
    EXPECT_EQ(rig.capture->state(), State::Off);
    EXPECT_EQ(rig.capture->answer(true), State::Off);  // a late second answer changes nothing
    EXPECT_EQ(rig.logged(), "old|said before the end");
}

// capture_enabled is the setting kept for the next connect: finish leaves it at 1, and only stop
// clears it.
TEST(SessionCapture, CaptureEnabledFollowsTheState) {
    Rig rig;
    rig.capture->start();
    EXPECT_EQ(rig.entry.capture_enabled, 1);
    rig.capture->finish();  // the session ends: the next connect captures again
    EXPECT_EQ(rig.entry.capture_enabled, 1);
    EXPECT_EQ(rig.capture->start(), State::Asking);  // the log of the last session exists
    rig.capture->answer(false);
    rig.capture->stop();  // the user switches it off
    EXPECT_EQ(rig.entry.capture_enabled, 0);
    EXPECT_FALSE(rig.capture->on());
}

TEST(SessionCapture, LogPathIsEntryNameInTheCaptureFolderOrTheDataFolder) {
    SessionEntry e;
    orv::book::setText(e.entry_name, "myhost");
    // The file name is entry_name plus .log; a capture_dir that is set replaces the data folder.
    EXPECT_EQ(SessionCapture::logPath(e, "/data"), std::filesystem::path("/data/myhost.log"));
    orv::book::setText(e.capture_dir, "/logs");
    EXPECT_EQ(SessionCapture::logPath(e, "/data"), std::filesystem::path("/logs/myhost.log"));
}

TEST(SessionCapture, LogThatCannotBeCreatedLeavesCaptureOff) {
    Rig rig;
    // Create is refused, so start gives Off and clears capture_enabled.
    rig.sink.refuseCreate = true;
    EXPECT_EQ(rig.capture->start(), State::Off);
    EXPECT_EQ(rig.entry.capture_enabled, 0);
    // Answering "overwrite" to an existing log that cannot be truncated ends the same way.
    Rig asked;
    asked.sink.files[asked.log] = "old";
    asked.capture->start();
    // Refused only after start, so the failure hits the truncation done by answer(true); the old
    // text is left as it was.
    asked.sink.refuseCreate = true;
    EXPECT_EQ(asked.capture->answer(true), State::Off);
    EXPECT_EQ(asked.logged(), "old");
    // A name that would leave the folder gets no log.
    Rig escaping;
    // ../x would resolve outside /data; start refuses it before any file is created.
    orv::book::setText(escaping.entry.entry_name, "../x");
    EXPECT_EQ(escaping.capture->start(), State::Off);
    EXPECT_TRUE(escaping.sink.files.empty());
}

TEST(SessionCapture, FailedAppendIsRetriedThenReportedOnce) {
    Rig rig;
    rig.capture->start();
    rig.sink.refuseAppend = true;
    // A failed append loses nothing: the 600 bytes stay held and go out with the next byte as one
    // block of 601.
    rig.push(std::string(600, 'a'));
    EXPECT_EQ(rig.capture->held(), 600u);  // kept for the next try
    rig.sink.refuseAppend = false;
    rig.push("b");
    EXPECT_EQ(rig.sink.blocks, std::vector<std::size_t>{601});

    rig.sink.refuseAppend = true;
    // Appends keep failing during this push, so capture turns off, clears capture_enabled and
    // reports once, giving the path and the count of bytes never logged.
    rig.push(std::string(2000, 'c'));
    EXPECT_EQ(rig.capture->state(), State::Off);
    EXPECT_EQ(rig.entry.capture_enabled, 0);
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_NE(rig.reports[0].find("/data/myhost.log cannot be written (1017 bytes not logged)"),
              std::string::npos);
}

TEST(SessionCapture, BytesThatCannotBeWrittenAtTheEndAreReported) {
    Rig rig;
    rig.capture->start();
    // 10 bytes are held below the block size. The failed write at finish reports them but, unlike
    // a failure mid-session, leaves capture_enabled at 1.
    rig.push("last words");
    rig.sink.refuseAppend = true;
    rig.capture->finish();
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_NE(rig.reports[0].find("(10 bytes not logged)"), std::string::npos);
    EXPECT_EQ(rig.entry.capture_enabled, 1);  // the session ended; the user did not switch it off
}

}  // namespace
