// Throughput of the Kermit engines alone: a sender into a receiver through memory, 32 MiB of
// random data (files in memory, no clock waits), each packet delivered as soon as it is
// written. Prints MB/s of file data for short (94), 1024- and 9024-byte packets, with and
// without eighth-bit prefixing. Kermit waits for an ACK after every packet, so over a real
// connection the round trip per packet bounds the speed; this measures the engines' own cost.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/KermitReceiver.h"
#include "xfer/KermitSender.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"

using namespace orv::xfer;

namespace {

struct Wire : orv::net::HostOutput {
    using orv::net::HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t> b) override {
        pending.insert(pending.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> pending;
};

const std::vector<uint8_t>& data() {
    static std::vector<uint8_t> d = [] {
        std::vector<uint8_t> v(32u << 20);
        std::mt19937 rng(1);
        for (size_t i = 0; i < v.size(); i += 4) {
            uint32_t x = rng();
            std::memcpy(&v[i], &x, 4);
        }
        return v;
    }();
    return d;
}

void transfer(benchmark::State& state, int packet_size, bool prefix) {
    for (auto _ : state) {
        MemoryFileOps src, dst;
        src.files["big.bin"] = data();
        KermitOptions o;
        o.packet_size = packet_size;
        o.eight_bit_prefix = prefix;
        Wire to_rx, to_tx;
        NullTransferEvents e1, e2;
        KermitSender tx(to_rx, e1, src, o, {"big.bin"});
        KermitReceiver rx(to_tx, e2, dst, o);
        rx.start(0);
        to_tx.pending.clear();
        tx.start(0);
        std::vector<uint8_t> b;
        while (!(tx.isDone() && rx.isDone())) {
            bool moved = false;
            if (!to_rx.pending.empty()) {
                b.swap(to_rx.pending);
                rx.feed(b, 0);
                b.clear();
                moved = true;
            }
            if (!to_tx.pending.empty()) {
                b.swap(to_tx.pending);
                tx.feed(b, 0);
                b.clear();
                moved = true;
            }
            if (!moved) break;
        }
        if (rx.result() != 0 || dst.files["big.bin"] != data())
            state.SkipWithError("transfer failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data().size()));
}

void BM_Kermit94(benchmark::State& s) { transfer(s, 94, false); }
void BM_Kermit1024(benchmark::State& s) { transfer(s, 1024, false); }
void BM_Kermit9024(benchmark::State& s) { transfer(s, 9024, false); }
void BM_Kermit9024Prefixed(benchmark::State& s) { transfer(s, 9024, true); }
BENCHMARK(BM_Kermit94)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kermit1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kermit9024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kermit9024Prefixed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
