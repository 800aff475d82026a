// Throughput of the XMODEM and YMODEM engines alone: a sender into a receiver through memory,
// 16 MiB of random data, each block answered at once. Prints MB/s of file data for XMODEM-CRC
// (128-byte blocks), XMODEM-1K, YMODEM and YMODEM-G: the cost of the engines per block, which
// bounds a real transfer only when the line's turn-around is near zero.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"
#include "xfer/XmodemReceiver.h"
#include "xfer/XmodemSender.h"
#include "xfer/YmodemSender.h"

using namespace orv::xfer;

namespace {

// Collects everything one engine writes into pending, and the loop in transfer moves it to the
// other engine; the using-declaration keeps the base's other sendToHost overloads visible, which
// this override would otherwise hide.
struct Wire : orv::net::HostOutput {
    using orv::net::HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t> b) override {
        pending.insert(pending.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> pending;
};

// Built once, on the first call, from mt19937 seeded with 1, so every iteration and every run
// sends the same 16 MiB; each 32-bit draw fills four bytes, and the size is a multiple of four, so
// the last memcpy stays in bounds.
const std::vector<uint8_t>& data() {
    static std::vector<uint8_t> d = [] {
        std::vector<uint8_t> v(16u << 20);
        std::mt19937 rng(1);
        for (size_t i = 0; i < v.size(); i += 4) {
            uint32_t x = rng();
            std::memcpy(&v[i], &x, 4);
        }
        return v;
    }();
    return d;
}

// Each iteration builds fresh file stores, wires and engines, so nothing carries over from one
// iteration to the next; copying the file into src is part of the timed work.
void transfer(benchmark::State& state, TransferProtocol p) {
    for (auto _ : state) {
        MemoryFileOps src, dst;
        src.files["big.bin"] = data();
        // The same options go to both sides, so sender and receiver agree on the protocol.
        XmodemOptions o{p};
        Wire to_rx, to_tx;
        NullTransferEvents e1, e2;
        std::unique_ptr<TransferEngine> tx;
        // Both YMODEM variants use the sender that takes a list of file names; the XMODEM variants
        // use the one that takes a single name.
        if (p == TransferProtocol::Ymodem || p == TransferProtocol::YmodemG)
            tx = std::make_unique<YmodemSender>(to_rx, e1, src, o,
                                                std::vector<std::string>{"big.bin"});
        else
            tx = std::make_unique<XmodemSender>(to_rx, e1, src, o, "big.bin");
        XmodemReceiver rx(to_tx, e2, dst, o, "big.bin");
        // The receiver starts first, so whatever it writes on start waits in to_tx and reaches the
        // sender on the loop's first pass.
        rx.start(0);
        tx->start(0);
        std::vector<uint8_t> b;
        // Swapping pending into b lets an engine write its answer into the now-empty pending while
        // it is being fed; that answer is delivered on the next pass.
        while (!(tx->isDone() && rx.isDone())) {
            bool moved = false;
            if (tx->wantsPump()) tx->pump(0), moved = true;
            if (!to_rx.pending.empty()) {
                b.swap(to_rx.pending);
                rx.feed(b, 0);
                b.clear();
                moved = true;
            }
            if (!to_tx.pending.empty()) {
                b.swap(to_tx.pending);
                tx->feed(b, 0);
                b.clear();
                moved = true;
            }
            // Nothing moved in a whole pass: the exchange has stalled, and without this break the
            // loop would spin forever; the check below then reports the failure.
            if (!moved) break;
        }
        // Only the first data().size() bytes are compared, so extra bytes after the file's data do
        // not fail the check.
        auto& got = dst.files["big.bin"];
        if (rx.result() != 0 || got.size() < data().size() ||
            !std::equal(data().begin(), data().end(), got.begin()))
            state.SkipWithError("transfer failed");
    }
    // Counts file data only, not the bytes on the wire, so the MB/s figure is payload throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data().size()));
}

}  // namespace

// UseRealTime makes the reported rate come from wall-clock time rather than CPU time.
BENCHMARK_CAPTURE(transfer, xmodem_crc, TransferProtocol::XmodemCrc)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(transfer, xmodem_1k, TransferProtocol::Xmodem1k)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(transfer, ymodem, TransferProtocol::Ymodem)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(transfer, ymodem_g, TransferProtocol::YmodemG)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
