// Throughput of the ZMODEM engines alone: a sender into a receiver through memory, 100 MiB of
// random data (files in memory, no clock waits), fed to the receiver in 16 KiB chunks. Prints
// MB/s of file data for streaming (ZCRCG) with 1024-byte and 8192-byte subpackets, for text lines,
// and for escape-all.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"
#include "xfer/ZmodemReceiver.h"
#include "xfer/ZmodemSender.h"

using namespace orv::xfer;

namespace {

struct Wire : orv::net::HostOutput {
    using orv::net::HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t> b) override {
        pending.insert(pending.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> pending;
};

// 100 MiB of random bytes, or of text lines ending in CR LF.
const std::vector<uint8_t>& data(bool text) {
    // Both statics are initialised on the first call whatever text is, so that call builds 200
    // MiB, and later calls build nothing.
    static std::vector<uint8_t> random = [] {
        std::vector<uint8_t> v(100u << 20);
        std::mt19937 rng(1);
        for (size_t i = 0; i < v.size(); i += 4) {
            uint32_t x = rng();
            std::memcpy(&v[i], &x, 4);
        }
        return v;
    }();
    static std::vector<uint8_t> lines = [] {
        // Seven words, one of them a tab, so rng() % 7 can pick each.
        static const char* words[] = {"alpha", "beta", "gamma", "ledger", "1234", "total:", "\t"};
        std::vector<uint8_t> v;
        v.reserve(100u << 20);
        std::mt19937 rng(2);
        // Each line holds 3 to 14 words, each followed by a space, and ends in CR LF; the resize
        // cuts off the overshoot, so the last line may be incomplete.
        while (v.size() < (100u << 20)) {
            for (int i = 3 + int(rng() % 12); i > 0; --i) {
                const char* w = words[rng() % 7];
                v.insert(v.end(), w, w + std::strlen(w));
                v.push_back(' ');
            }
            v.push_back('\r');
            v.push_back('\n');
        }
        v.resize(100u << 20);
        return v;
    }();
    return text ? lines : random;
}

// Empties the wire before calling the engine, so anything the engine writes while being fed
// collects for the next pass; the bytes go out in 16384-byte slices, so 40000 pending bytes arrive
// as 16384, 16384 and 7232.
void deliver(Wire& w, auto&& to) {
    std::vector<uint8_t> b;
    b.swap(w.pending);
    for (size_t pos = 0; pos < b.size(); pos += 16384)
        to(std::span(b.data() + pos, std::min<size_t>(16384, b.size() - pos)));
}

// block sets only the sender's block length and escape only the receiver's escape_control; text
// chooses the line data over the random data.
void transfer(benchmark::State& state, uint32_t block, bool escape, bool text = false) {
    const std::vector<uint8_t>& bytes = data(text);
    for (auto _ : state) {
        MemoryFileOps src, dst;
        src.files["big.bin"] = bytes;
        ZmodemOptions txo, rxo;
        txo.block_length = block;
        rxo.escape_control = escape;
        Wire to_rx, to_tx;
        NullTransferEvents e1, e2;
        ZmodemSender tx(to_rx, e1, src, txo, {"big.bin"});
        ZmodemReceiver rx(to_tx, e2, dst, rxo);
        rx.start(0);
        tx.start(0);
        while (!(tx.isDone() && rx.isDone())) {
            bool moved = false;
            // pump lets the sender produce output without input from the receiver; that counts as
            // progress for the stall check.
            if (tx.wantsPump()) tx.pump(0), moved = true;
            if (!to_rx.pending.empty())
                deliver(to_rx, [&](auto s) { rx.feed(s, 0); }), moved = true;
            if (!to_tx.pending.empty())
                deliver(to_tx, [&](auto s) { tx.feed(s, 0); }), moved = true;
            // A pass in which nothing moved means a stall; the result check reports it.
            if (!moved) break;
        }
        // Requires the received file to be exactly the sent bytes, with the same length.
        if (rx.result() != 0 || dst.files["big.bin"] != bytes)
            state.SkipWithError("transfer failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

BENCHMARK_CAPTURE(transfer, stream_1k, 1024, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(transfer, stream_8k, 8192, false)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same 1 KiB streaming setup, but on CR LF text lines instead of random bytes.
BENCHMARK_CAPTURE(transfer, text_1k, 1024, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// escape_all sets the receiver's escape_control; the data is random.
BENCHMARK_CAPTURE(transfer, escape_all_1k, 1024, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
