// libFuzzer target for the terminal: the first byte picks the emulation and the session options,
// the rest is a series of chunks, each a header byte followed by host data (or, for a few header
// values, a user action such as a height change). The model's invariants are checked after
// every chunk; a violation aborts. A second terminal with an idle capture hook attached takes
// every byte one at a time; its state must stay the same as that of the first, which takes runs
// of text and sequence bytes at once. Bit 7 of the first byte picks Windows-1252 instead of
// UTF-8; header 9 switches between the two in the middle of the stream.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "term/Terminal.h"

using namespace orv;

namespace {

// Prints which invariant broke, then aborts, so the fuzzer records a crash together with the
// reason.
void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "terminal invariant violated: %s\n", what);
        std::abort();
    }
}

// The screen is a ring of `ring` lines, and every index must fall inside it. The live screen is
// `rows` consecutive slots, wrapping round, that end at the last line. For example, with ring 100,
// 24 rows and liveBottom 10, liveTop must be 87, since (87 + 23) % 100 == 10.
void checkInvariants(term::Terminal& t) {
    const term::ScreenModel& s = t.screen();
    const int ring = s.ringSize();
    require(s.rows() >= 24 && s.rows() <= 99, "rows in 24..99");
    require(s.columns() == 80 || s.columns() == 132, "columns 80 or 132");
    require(ring >= s.rows() && ring <= term::kMaxRing, "ring size rows..3000");
    for (int index :
         {s.viewTop(), s.viewBottom(), s.liveTop(), s.liveBottom(), s.last(), s.oldest()})
        require(index >= 0 && index < ring, "ring index in range");
    require(s.liveBottom() == s.last(), "live bottom is the last line");
    require((s.liveTop() + s.rows() - 1) % ring == s.liveBottom(), "live screen spans rows");
    require(s.heldLines() >= s.rows() && s.heldLines() <= ring, "held lines rows..ring");
    for (int slot = 0; slot < ring; ++slot) {
        const term::ScreenLine& l = s.line(slot);
        require(l.length >= 0 && l.length <= term::kLineCells, "line length 0..132");
        require(l.seconds >= 0, "second count not negative");
    }
    require(s.cursorRow >= 0 && s.cursorRow < s.rows(), "cursor row on the screen");
    require(s.cursorCol >= 0 && s.cursorCol <= term::kLineCells, "cursor column 0..132");
    require(s.marginTop >= 1 && s.marginTop <= s.marginBottom && s.marginBottom <= s.rows(),
            "margins sane");
    // The live position cannot pass ring - rows, since the live screen has to fit in the ring; the
    // shown position can only lag behind it.
    require(s.livePosition() >= 0 && s.livePosition() <= ring - s.rows(), "live position in range");
    require(s.shownPosition() >= 0 && s.shownPosition() <= s.livePosition(),
            "shown position in range");
    require(s.hOffset() >= 0 && s.hOffset() < s.columns(), "horizontal offset in range");
    const term::SequenceBuffer& q = t.seq();
    // While a sequence is being collected, its first stored byte must be ESC (27), and the count
    // must stay within the buffer's capacity.
    require(q.count >= 0 && q.count <= term::SequenceBuffer::kCapacity, "sequence count 0..255");
    require(!q.collecting || (q.count >= 1 && q.bytes[0] == 27),
            "a collected sequence starts with ESC");
}

// A wait hook that sees every line written (and, when asked, is a running script).
struct Watcher : term::WaitHook {
    // When true, the hook reports a running script. The lines it collects are compared between the
    // two terminals after every chunk.
    bool script = false;
    std::vector<std::string> lines;
    bool scriptActive() const override { return script; }
    bool watchingLines() const override { return true; }
    void lineWritten(std::string_view text) override { lines.emplace_back(text); }
};

// Compares every ring slot (length, seconds, text and attributes, and the text of each cell when
// Unicode is on), then the cursor, margins, ring indices, damage, modes and the sequence
// collector. Any difference aborts.
void requireSame(term::Terminal& a, term::Terminal& b) {
    const term::ScreenModel& s = a.screen();
    const term::ScreenModel& t = b.screen();
    for (int slot = 0; slot < s.ringSize(); ++slot) {
        const term::ScreenLine& l = s.line(slot);
        const term::ScreenLine& m = t.line(slot);
        require(l.length == m.length && l.seconds == m.seconds && l.text == m.text,
                "same lines both ways");
        require(std::memcmp(s.attrs(slot), t.attrs(slot), term::kLineCells) == 0,
                "same attributes both ways");
        require(s.unicode() == t.unicode(), "same character set both ways");
        if (s.unicode())
            for (int c = 0; c < term::kLineCells; ++c)
                require(s.cellText(slot, c) == t.cellText(slot, c), "same characters both ways");
    }
    require(s.cursorRow == t.cursorRow && s.cursorCol == t.cursorCol &&
                s.crPending == t.crPending && s.colBeforeReturn == t.colBeforeReturn &&
                s.currentAttr == t.currentAttr && s.marginTop == t.marginTop &&
                s.marginBottom == t.marginBottom,
            "same cursor, margins and attribute both ways");
    require(s.liveTop() == t.liveTop() && s.viewTop() == t.viewTop() && s.oldest() == t.oldest() &&
                s.last() == t.last() && s.livePosition() == t.livePosition() &&
                s.hOffset() == t.hOffset(),
            "same ring indices both ways");
    require(a.screen().damage().rows == b.screen().damage().rows &&
                a.screen().damage().all == b.screen().damage().all,
            "same damage both ways");
    const term::TerminalModes& p = a.modes();
    const term::TerminalModes& q = b.modes();
    require(p.activeSet == q.activeSet && p.g0LineDrawing == q.g0LineDrawing &&
                p.g1LineDrawing == q.g1LineDrawing && p.insertMode == q.insertMode &&
                p.autowrap == q.autowrap && p.bold == q.bold && p.reverse == q.reverse &&
                p.eightBitControls == q.eightBitControls && p.selectiveErase == q.selectiveErase &&
                p.newlineMode == q.newlineMode &&
                p.cursorKeysApplication == q.cursorKeysApplication &&
                p.keypadApplication == q.keypadApplication,
            "same modes both ways");
    const term::SequenceBuffer& x = a.seq();
    const term::SequenceBuffer& y = b.seq();
    require(x.collecting == y.collecting && x.deviceControl == y.deviceControl &&
                x.count == y.count &&
                std::memcmp(x.bytes.data(), y.bytes.data(), static_cast<size_t>(x.count)) == 0,
            "same sequence collector both ways");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    book::SessionEntry entry;
    const uint8_t pick = data[0];
    const uint8_t opts = data[1];
    // The terminal type is pick % 10 + 1, so always 1..10; for example pick 147 gives 8.
    entry.terminal_type = static_cast<int16_t>(pick % 10 + 1);
    entry.wide_columns = (opts & 1) ? 1 : 0;
    entry.autowrap = (opts & 2) ? 0 : 1;
    entry.login_protocol = (opts & 4) ? 1 : 0;
    entry.display_controls = (opts & 8) ? 1 : 0;
    entry.strip_high_bit = (opts & 16) ? 1 : 0;
    entry.scroll_lock = (opts & 32) ? 1 : 0;
    // With bit 6 set, the height is 24 plus pick % 8, so 24..31. The ring holds 24 or 100 lines.
    entry.term_height = static_cast<int16_t>((opts & 64) ? 24 + pick % 8 : 24);
    const int ring = (opts & 128) ? 24 : 100;
    if (pick & 128) entry.ext.charset = book::Charset::Windows1252;

    // Each terminal gets its own copy of the entry, so headers 7, 8 and 9 change each one's own
    // entry in the same way.
    book::SessionEntry slowEntry = entry;
    net::RecordingHostOutput out, slowOut;
    term::Terminal t(entry, out, ring);
    term::Terminal slow(slowEntry, slowOut, ring);
    // The capture hook is attached only to `slow`; otherwise the two terminals are set up alike.
    term::CaptureHook idleCapture;
    slow.setCaptureHook(&idleCapture);
    Watcher watcher, slowWatcher;  // attached when bit 4 of the first byte is set
    // Watchers are attached only when bit 4 is set; bit 5 makes both report a running script.
    if (pick & 16) {
        watcher.script = slowWatcher.script = (pick & 32) != 0;
        t.setWaitHook(&watcher);
        slow.setWaitHook(&slowWatcher);
    }
    checkInvariants(t);

    size_t at = 2;
    while (at < size) {
        const uint8_t h = data[at++];
        // The byte after the header is read as an argument even for headers that don't use it. At
        // the end of the input it is 0.
        const uint8_t arg = at < size ? data[at] : 0;
        // Each action is applied to both terminals in the same order, so any difference found
        // afterwards comes from how they take bytes.
        for (term::Terminal* each : {&t, &slow}) {
            book::SessionEntry& e = each == &t ? entry : slowEntry;
            switch (h) {
                case 0:
                    each->setTerminalHeight(24 + arg % 80);
                    break;
                case 1:
                    each->setColumns((arg & 1) ? 132 : 80);
                    break;
                case 2:
                    each->resetTerm();
                    break;
                case 3:
                    each->sessionStarted();
                    break;
                case 4:
                    each->screen().scrollView(static_cast<term::ViewScroll>(arg % 5), arg);
                    break;
                case 5:
                    each->screen().scrollHorizontally(static_cast<term::HorizontalScroll>(arg % 5),
                                                      40 + arg % 60, arg);
                    break;
                case 6:
                    each->screen().clearBuffer();
                    break;
                case 7:
                    e.terminal_type = static_cast<int16_t>(arg % 10 + 1);
                    break;
                case 8:
                    e.display_controls = !e.display_controls;
                    break;
                case 9:
                    e.ext.charset = e.ext.charset == book::Charset::Utf8
                                        ? book::Charset::Windows1252
                                        : book::Charset::Utf8;
                    each->applyCharset();
                    break;
                default:
                    // Headers 10 to 255 feed that many following bytes, or fewer when the input
                    // runs out.
                    each->feed(std::span(data + at, std::min<size_t>(size - at, h)));
                    break;
            }
        }
        // Headers that used `arg` consume it. Headers 2, 3, 6, 8 and 9 consume nothing more.
        // Feeding headers skip the bytes they fed; for example header 12 with 5 bytes left feeds 5
        // and reaches the end.
        if (h == 0 || h == 1 || h == 4 || h == 5 || h == 7)
            ++at;
        else if (h > 9)
            at += std::min<size_t>(size - at, h);
        // Screen state, the answers sent to the host and the watched lines must all match after
        // every chunk.
        requireSame(t, slow);
        require(out.all == slowOut.all, "same answers both ways");
        require(watcher.lines == slowWatcher.lines, "same lines watched both ways");
        // The watched lines are cleared so the next comparison covers only the next chunk.
        watcher.lines.clear();
        slowWatcher.lines.clear();
        // Only `t` is checked directly; `slow` is held to it through requireSame.
        checkInvariants(t);
    }
    return 0;
}
