#pragma once
// A Kermit sender and receiver connected through memory with a fake clock, and helpers to build
// packets by hand for scripted peers.

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "XferTestSupport.h"
#include "xfer/KermitPacket.h"
#include "xfer/KermitReceiver.h"
#include "xfer/KermitSender.h"

namespace orv::xfer::test {

inline void PrintTo(const RecordingTransferEvents::FileSize& e, std::ostream* os) { *os << e.text; }
inline void PrintTo(const RecordingTransferEvents::FileName& e, std::ostream* os) { *os << e.name; }
inline void PrintTo(const RecordingTransferEvents::Status& e, std::ostream* os) { *os << e.text; }
inline void PrintTo(const RecordingTransferEvents::Error& e, std::ostream* os) { *os << e.text; }
inline void PrintTo(const RecordingTransferEvents::Retry& e, std::ostream* os) {
    *os << e.text << "/" << e.error_count;
}
inline void PrintTo(const RecordingTransferEvents::Finished& e, std::ostream* os) {
    *os << e.result;
}

// One packet as a peer sends it: MARK .. CHECK and CR.
inline Bytes kermitPacket(uint8_t seq, char type, std::string_view data, int check_type = 1,
                          bool long_packet = false) {
    Bytes out;
    kermit::appendPacket(out, seq, uint8_t(type), bytesOf(data), check_type, long_packet);
    out.push_back('\r');
    return out;
}

struct KermitLoop {
    explicit KermitLoop(KermitOptions sender_options = {}, KermitOptions receiver_options = {},
                        std::vector<std::string> paths = {})
        : tx(to_rx, tx_events, src, sender_options, std::move(paths)),
          rx(to_tx, rx_events, dst, receiver_options) {}

    // Runs until both sides are done, or `steps` rounds. The clock moves only when nothing else
    // can happen (to the next deadline). The receiver starts first; unless `crossing`, its
    // first NAK is lost (it reached the host before the sender ran) and the sender starts
    // after it.
    void run(size_t steps = 10'000'000) {
        rx.start(now);
        if (!crossing) to_tx.pending.clear();
        tx.start(now);
        for (size_t i = 0; i < steps && !(tx.isDone() && rx.isDone()); ++i) {
            bool moved = deliver(
                to_rx, [&](std::span<const uint8_t> b) { rx.feed(b, now); }, true);
            moved |= deliver(
                to_tx, [&](std::span<const uint8_t> b) { tx.feed(b, now); }, false);
            if (!moved) {
                auto a = tx.nextDeadline(), b = rx.nextDeadline();
                if (!a && !b) break;
                now = std::min(a.value_or(UINT64_MAX), b.value_or(UINT64_MAX));
                tx.tick(now);
                rx.tick(now);
            }
        }
    }

    bool deliver(Wire& w, const std::function<void(std::span<const uint8_t>)>& to, bool forward) {
        if (w.pending.empty()) return false;
        Bytes b;
        b.swap(w.pending);
        if (forward && filter) b = filter(b);
        if (!forward && back_filter) b = back_filter(b);
        size_t pos = 0;
        while (pos < b.size()) {
            size_t n = std::min<size_t>(b.size() - pos, 1 + rng() % max_chunk);
            to(std::span(b.data() + pos, n));
            pos += n;
        }
        return true;
    }

    MemoryFileOps src, dst;
    RecordingTransferEvents tx_events, rx_events;
    Wire to_rx, to_tx;
    KermitSender tx;
    KermitReceiver rx;
    uint64_t now = 1000;
    size_t max_chunk = 4096;
    bool crossing = false;
    std::mt19937 rng{7};
    std::function<Bytes(const Bytes&)> filter;       // what the sender writes
    std::function<Bytes(const Bytes&)> back_filter;  // what the receiver writes
};

}  // namespace orv::xfer::test
