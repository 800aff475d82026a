// The dispatcher takes runs of text and of sequence bytes at once while no hook watches single
// bytes. A terminal with an idle capture hook attached goes byte by byte; fed the same random
// streams in the same chunks, the two must end in exactly the same state and send the same bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "term/Terminal.h"

using orv::book::SessionEntry;
using orv::net::RecordingHostOutput;
using orv::term::Terminal;

namespace {

// The first state that differs, or "" when none does.
std::string firstDifference(Terminal& a, Terminal& b) {
    using orv::term::kLineCells;
    // Compares every ring slot, held history included, then the cursor and margin fields, the
    // damage record, the modes and any partly collected sequence. The returned text names the
    // first mismatch, so a failure points straight at it.
    auto& s = a.screen();
    auto& t = b.screen();
    for (int slot = 0; slot < s.ringSize(); ++slot) {
        const auto& l = s.line(slot);
        const auto& m = t.line(slot);
        if (l.length != m.length || l.seconds != m.seconds || l.text != m.text)
            return "line in slot " + std::to_string(slot);
        // Attributes are compared as raw bytes over the full line width, including the cells past
        // the text length.
        if (std::memcmp(s.attrs(slot), t.attrs(slot), kLineCells) != 0)
            return "attributes in slot " + std::to_string(slot);
    }
    // Holds pairs of values from both screens; on a mismatch, the message gives the index of the
    // pair in this table.
    const int ints[][2] = {
        {s.cursorRow, t.cursorRow},     {s.cursorCol, t.cursorCol},
        {s.crPending, t.crPending},     {s.colBeforeReturn, t.colBeforeReturn},
        {s.marginTop, t.marginTop},     {s.marginBottom, t.marginBottom},
        {s.currentAttr, t.currentAttr}, {s.liveTop(), t.liveTop()},
        {s.viewTop(), t.viewTop()},     {s.oldest(), t.oldest()},
        {s.last(), t.last()},           {s.livePosition(), t.livePosition()},
        {s.hOffset(), t.hOffset()},     {s.columns(), t.columns()},
        {s.rows(), t.rows()},
    };
    for (const auto& v : ints)
        if (v[0] != v[1]) return "screen field " + std::to_string(&v - ints);
    // The fast path must report the same changed rows, not only leave the same cells.
    if (s.damage().all != t.damage().all || s.damage().rows != t.damage().rows ||
        s.damage().scrolledUp != t.damage().scrolledUp)
        return "damage";
    const auto& p = a.modes();
    const auto& q = b.modes();
    if (p.activeSet != q.activeSet || p.g0LineDrawing != q.g0LineDrawing ||
        p.g1LineDrawing != q.g1LineDrawing || p.insertMode != q.insertMode ||
        p.autowrap != q.autowrap || p.bold != q.bold || p.reverse != q.reverse ||
        p.eightBitControls != q.eightBitControls || p.selectiveErase != q.selectiveErase ||
        p.newlineMode != q.newlineMode || p.cursorKeysApplication != q.cursorKeysApplication ||
        p.autoRepeat != q.autoRepeat || p.keypadApplication != q.keypadApplication)
        return "modes";
    const auto& x = a.seq();
    const auto& y = b.seq();
    // The counts are compared first, so memcmp only runs over the same number of collected bytes
    // on both sides.
    if (x.collecting != y.collecting || x.deviceControl != y.deviceControl || x.count != y.count ||
        std::memcmp(x.bytes.data(), y.bytes.data(), static_cast<size_t>(x.count)) != 0)
        return "sequence collector";
    return "";
}

// Pieces a host sends, weighted towards what the fast paths take.
std::string randomStream(std::mt19937& rng, size_t size) {
    // Each draw consumes one value of the shared generator, so the whole stream and the chunk
    // sizes follow from the one seed.
    auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    // Literals such as "\x1b" "7" are split because a hex escape takes every hex digit that
    // follows. Written together, the 7, 8, D, 2 or abc would become part of the escape.
    static const char* const kPieces[] = {
        "\r\n",
        "\r",
        "\n",
        "\b",
        "\t",
        "\x0e",
        "\x0f",
        "\x7f",
        "\x18",
        "\x07",
        "\x1b"
        "7",
        "\x1b"
        "8",
        "\x1b(0",
        "\x1b(B",
        "\x1b)0",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b[?7l",
        "\x1b[?7h",
        "\x1b[5n",
        "\x1b[6n",
        "\x1b[c",
        "\x1bPq1;2\x1b\\",
        "\x1b[?1h",
        "\x1b[20h",
        "\x1b#8",
        "\x1b[3;20r",
        "\x1b[r",
        "\x1b"
        "D",
        "\x1bM",
        "\x1b=",
        "\x1b[>c",
        "\x1b[?3h",
        "\x1b[?3l",
        "\x9b"
        "2J",
        "\x90"
        "abc\x9c",
        "\x1b[1\r2m",
        "\xff\xff",
        "\x1b[1;2\"q",
        "\x1b G",
        "\x1b F",
        "\x1b[?1049h",
        "\x1b[?7;1l",
        "\x1b[0c",
    };
    static const char kFinals[] = "@ABCDEFGJKLMXZcfhilmnqrsu}~HPSTxy<|";
    // A number as hosts write it, including the forms the direct CSI reading must get right.
    auto number = [&]() -> std::string {
        switch (below(6)) {
            case 0:
                return "";
            case 1:
                return "00" + std::to_string(below(30));
            case 2:
                // Gives a value from 32760 to 32779. The next case gives 1 to 12 nines, far beyond
                // what an int can hold.
                return std::to_string(32760 + below(20));
            case 3:
                return std::string(1 + below(12), '9');
            default:
                return std::to_string(below(90));
        }
    };
    std::string s;
    while (s.size() < size) {
        // Text, random CSI and cursor moves each come up two times in nine. Single pieces, single
        // random bytes and CSI bursts each come up one time in nine.
        switch (below(9)) {
            case 8:  // back-to-back CSI moves, erases and SGR, now and then with very many numbers
                for (unsigned k = 1 + below(6); k > 0; --k) {
                    s += below(10) == 0 ? "\x9b" : "\x1b[";
                    // One sequence in twelve gets 10 to 29 fields; the rest get 0 to 3.
                    const unsigned fields = below(12) == 0 ? 10 + below(20) : below(4);
                    for (unsigned f = 0; f < fields; ++f) {
                        if (f) s += ';';
                        s += number();
                    }
                    // m and H appear twice among the eleven finals, so they are drawn twice as
                    // often as the others.
                    s.push_back("ABCDHfJKmmH"[below(11)]);
                }
                break;
            case 0:
            case 1: {  // text, sometimes longer than a line
                // One run in four is 100 to 299 characters long, longer than a line; the others
                // are 1 to 20. All are bytes from 32 to 126.
                const unsigned n = below(4) == 0 ? 100 + below(200) : 1 + below(20);
                for (unsigned i = 0; i < n; ++i) s.push_back(static_cast<char>(32 + below(95)));
                break;
            }
            case 2:
            case 3: {  // CSI with random parameters
                // One sequence in eight gets the ? prefix. Each field is left empty one time in
                // five, and one value in four can reach up to 99999.
                s += below(8) == 0 ? "\x1b[?" : "\x1b[";
                const unsigned fields = below(4);
                for (unsigned f = 0; f < fields; ++f) {
                    if (f) s += ';';
                    if (below(5)) s += std::to_string(below(4) == 0 ? below(100000) : below(50));
                }
                // Subtracting one leaves the terminating zero byte out of the draw.
                s.push_back(kFinals[below(sizeof kFinals - 1)]);
                break;
            }
            case 4:
                s += kPieces[below(sizeof kPieces / sizeof *kPieces)];
                break;
            case 5:
                s.push_back(static_cast<char>(below(256)));
                break;
            default:
                // Cases 6 and 7: a cursor position with a row from 1 to 30 and a column from 1 to
                // 90.
                s += "\x1b[" + std::to_string(1 + below(30)) + ";" + std::to_string(1 + below(90)) +
                     "H";
                break;
        }
    }
    return s;
}

// A script's wait hook: strips bytes to seven bits while active and sees every line written.
struct Watcher : orv::term::WaitHook {
    bool script = false;
    std::vector<std::string> lines;
    // Only scriptActive depends on the field; lines are always watched, so an attached watcher
    // records every line either way.
    bool scriptActive() const override { return script; }
    bool watchingLines() const override { return true; }
    void lineWritten(std::string_view text) override { lines.emplace_back(text); }
};

struct Pair {
    SessionEntry fastEntry, slowEntry;
    RecordingHostOutput fastOut, slowOut;
    orv::term::CaptureHook idle;  // attached, never on: the slow terminal goes byte by byte
    Watcher fastWatcher, slowWatcher;
    std::unique_ptr<Terminal> fast, slow;

    // Option bits: 1 wide columns, 2 autowrap off, 4 scroll lock, 8 strip the high bit, 16 not a
    // network session, 32 attach the watchers, 64 mark them active. Both terminals get the same
    // settings, each with its own entry and output, so only the idle capture hook differs.
    Pair(int type, unsigned options) {
        for (SessionEntry* e : {&fastEntry, &slowEntry}) {
            e->terminal_type = static_cast<int16_t>(type);
            e->wide_columns = options & 1;
            e->autowrap = (options & 2) ? 0 : 1;
            e->scroll_lock = (options & 4) ? 1 : 0;
            e->strip_high_bit = (options & 8) ? 1 : 0;
        }
        fast = std::make_unique<Terminal>(fastEntry, fastOut, 60);
        slow = std::make_unique<Terminal>(slowEntry, slowOut, 60);
        slow->setCaptureHook(&idle);
        for (Terminal* t : {fast.get(), slow.get()}) t->setNetworkSession((options & 16) == 0);
        if (options & 32) {
            fastWatcher.script = slowWatcher.script = (options & 64) != 0;
            fast->setWaitHook(&fastWatcher);
            slow->setWaitHook(&slowWatcher);
        }
    }
};

TEST(FastPath, SameStateAndRepliesAsByteByByte) {
    // A fixed seed feeds every run the same streams, so a failure can be reproduced.
    std::mt19937 rng(20261212);
    for (int type = 1; type <= 10; ++type) {
        // 7 combines the first three option bits; 96 attaches the watchers with the script active.
        for (unsigned options : {0u, 1u, 2u, 4u, 8u, 16u, 7u, 32u, 96u}) {
            Pair p(type, options);
            // The stream is about 6000 bytes: the loop stops after the piece that reaches the
            // size, so that last piece may run past it.
            const std::string stream = randomStream(rng, 6000);
            size_t at = 0;
            while (at < stream.size()) {
                // Chunks are 1 to 300 bytes and identical for both terminals, so a sequence or a
                // text run can be split anywhere.
                const size_t n = std::min<size_t>(stream.size() - at, 1 + rng() % 300);
                const auto chunk =
                    std::span(reinterpret_cast<const uint8_t*>(stream.data()) + at, n);
                p.fast->receive(chunk);
                p.slow->receive(chunk);
                at += n;
                const std::string diff = firstDifference(*p.fast, *p.slow);
                // The check runs after every chunk and stops at the first mismatch, so the message
                // tells how far into the stream it arose.
                ASSERT_EQ(diff, "")
                    << "type " << type << " options " << options << " after " << at << " bytes";
            }
            // Replies to the host and the lines seen by the watchers must match in full and in
            // order.
            EXPECT_EQ(p.fastOut.all, p.slowOut.all) << "type " << type << " options " << options;
            EXPECT_EQ(p.fastWatcher.lines, p.slowWatcher.lines)
                << "type " << type << " options " << options;
        }
    }
}

}  // namespace
