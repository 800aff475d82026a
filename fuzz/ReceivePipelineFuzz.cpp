// The receive pipeline on hostile input: Telnet decoding into the terminal and into a consumer,
// in chunks the input chooses, with the consumer set and released and the ZMODEM auto-start on.
// Checks:
//  - decoding for a consumer does not depend on how the stream is split into reads (data and
//    answers alike);
//  - the dispatcher's fast paths give the screen the per-byte path gives (a terminal whose capture
//    is on takes every byte one at a time);
//  - the pipeline never crashes, loops or grows without bound, whatever the consumer switches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "book/SessionEntry.h"
#include "net/HostOutput.h"
#include "net/TelnetDecoder.h"
#include "net/TelnetHandler.h"
#include "term/Hooks.h"
#include "term/ReceivePipeline.h"
#include "term/ScreenDump.h"
#include "term/Terminal.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct CaptureAll : orv::term::CaptureHook {
    bool captureOn() const override { return true; }
    void captureByte(uint8_t) override {}
};

// Records the lines it is told of; one that takes runs is told through the default expansion.
struct Watcher : orv::term::WaitHook {
    bool runs = false;
    std::vector<std::string> lines;
    bool watchingLines() const override { return true; }
    bool takesRuns() const override { return runs; }
    void lineWritten(std::string_view text) override { lines.emplace_back(text); }
};

struct Sink : orv::term::ReceiveConsumer {
    size_t count = 0;
    void hostData(std::span<const uint8_t> d) override { count += d.size(); }
};

Bytes decodeAll(const uint8_t* data, size_t size, const std::vector<size_t>& cuts, Bytes& replies) {
    orv::book::SessionEntry entry;
    orv::net::RecordingHostOutput out;
    orv::net::TelnetHandler telnet(entry, out);
    orv::net::TelnetDecoder decoder(telnet);
    decoder.setNvtReceive(true);
    Bytes got;
    size_t at = 0;
    for (size_t cut : cuts) {
        const size_t n = std::min(cut, size - at);
        decoder.decode(std::span(data + at, n), got);
        at += n;
    }
    decoder.decode(std::span(data + at, size - at), got);
    replies = out.all;
    return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t type = static_cast<uint8_t>(1 + data[0] % 10);
    const uint8_t split = data[1];
    data += 2;
    size -= 2;

    // Split invariance of the decoder.
    std::vector<size_t> cuts;
    for (size_t at = 0; at < size;) {
        const size_t n = std::min<size_t>(1 + (data[at] ^ split) % 7, size - at);
        cuts.push_back(n);
        at += n;
    }
    Bytes repliesWhole, repliesSplit;
    if (decodeAll(data, size, {}, repliesWhole) != decodeAll(data, size, cuts, repliesSplit) ||
        repliesWhole != repliesSplit)
        std::abort();

    // Fast paths against the per-byte path, through the pipeline, in the same chunks.
    orv::book::SessionEntry fastEntry, slowEntry;
    fastEntry.terminal_type = slowEntry.terminal_type = type;
    fastEntry.transfer_protocol = slowEntry.transfer_protocol = 1;  // no auto-start: same bytes
    orv::net::RecordingHostOutput fastOut, slowOut;
    orv::term::Terminal fast(fastEntry, fastOut, 50), slow(slowEntry, slowOut, 50);
    CaptureAll capture;
    slow.setCaptureHook(&capture);
    Watcher fastWatch, slowWatch;
    fastWatch.runs = (split & 1) != 0;
    if (split & 2) {
        fast.setWaitHook(&fastWatch);
        slow.setWaitHook(&slowWatch);
    }
    orv::term::ReceivePipeline fastPipe(fastEntry, fast, fastOut),
        slowPipe(slowEntry, slow, slowOut);
    size_t at = 0;
    for (size_t cut : cuts) {
        fastPipe.receive(std::span(data + at, cut), 0);
        slowPipe.receive(std::span(data + at, cut), 0);
        at += cut;
    }
    if (orv::term::dumpScreen(fast.screen()) != orv::term::dumpScreen(slow.screen()) ||
        fastOut.all != slowOut.all || fastWatch.lines != slowWatch.lines)
        std::abort();

    // Consumers switched on and off by the input, with the ZMODEM auto-start on.
    orv::book::SessionEntry entry;
    entry.terminal_type = type;
    orv::net::RecordingHostOutput out;
    orv::term::Terminal terminal(entry, out, 50);
    orv::term::ReceivePipeline pipe(entry, terminal, out);
    pipe.setAutoStart(true);
    Sink sink;
    uint64_t now = 0;
    at = 0;
    for (size_t cut : cuts) {
        const uint8_t op = data[at];
        if (op % 11 == 0) pipe.setConsumer(pipe.consumer() ? nullptr : &sink);
        if (op % 13 == 0) pipe.declineAutoStart();
        if (op % 17 == 0) pipe.giveBack(std::span(data + at, cut));
        now += op * 100;
        pipe.tick(now);
        pipe.receive(std::span(data + at, cut), now);
        if (pipe.autoStartWaiting()) {
            if (pipe.takeAutoStart().size() > size + 16) std::abort();
            if (op & 1) pipe.setConsumer(&sink);
        }
        at += cut;
    }
    if (sink.count > 2 * size) std::abort();
    return 0;
}
