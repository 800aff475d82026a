#pragma once
// An XMODEM or YMODEM sender and receiver joined through memory with a fake clock, for the
// engine tests.

#include <memory>

#include "XferTestSupport.h"
#include "xfer/XmodemReceiver.h"
#include "xfer/XmodemSender.h"
#include "xfer/YmodemSender.h"

namespace orv::xfer::test {

struct XmodemLoop {
    XmodemLoop(TransferProtocol protocol, std::vector<std::string> paths,
               std::string target = "saved.bin")
        : options{protocol}, rx(to_tx, rx_events, dst, options, std::move(target)) {
        bool batch = protocol == TransferProtocol::Ymodem || protocol == TransferProtocol::YmodemG;
        if (batch)
            tx = std::make_unique<YmodemSender>(to_rx, tx_events, src, options, paths);
        else
            tx = std::make_unique<XmodemSender>(to_rx, tx_events, src, options, paths.at(0));
    }

    // Runs until both sides are done or nothing more can happen. The clock moves only when
    // nothing else can (to the next deadline).
    void run(size_t steps = 1'000'000) {
        rx.start(now);
        tx->start(now);
        for (size_t i = 0; i < steps && !(tx->isDone() && rx.isDone()); ++i) {
            bool moved = false;
            if (tx->wantsPump() && to_rx.pending.size() < 256 * 1024) {
                tx->pump(now);
                moved = true;
            }
            moved |= deliver(to_rx, rx, true);
            moved |= deliver(to_tx, *tx, false);
            if (!moved) {
                auto a = tx->nextDeadline(), b = rx.nextDeadline();
                if (!a && !b) break;
                now = std::min(a.value_or(UINT64_MAX), b.value_or(UINT64_MAX));
                tx->tick(now);
                rx.tick(now);
            }
        }
    }

    bool deliver(Wire& w, TransferEngine& to, bool forward) {
        if (w.pending.empty()) return false;
        Bytes b;
        b.swap(w.pending);
        if (forward && filter) b = filter(b);
        for (size_t pos = 0; pos < b.size();) {
            size_t n = std::min<size_t>(b.size() - pos, 1 + rng() % max_chunk);
            to.feed(std::span(b.data() + pos, n), now);
            pos += n;
        }
        return true;
    }

    XmodemOptions options;
    MemoryFileOps src, dst;
    RecordingTransferEvents tx_events, rx_events;
    Wire to_rx, to_tx;
    XmodemReceiver rx;
    std::unique_ptr<TransferEngine> tx;
    uint64_t now = 1000;
    size_t max_chunk = 2048;
    std::mt19937 rng{11};
    std::function<Bytes(const Bytes&)> filter;
};

// The file as an XMODEM receiver stores it: padded with zero bytes to whole blocks.
inline Bytes padded(Bytes b, size_t block) {
    b.resize((b.size() + block - 1) / block * block, 0);
    return b;
}

inline const Bytes& trickyBytes() {
    static const Bytes b = [] {
        std::string s(
            "a\r\nb\r\0c\xff\xff"
            "d\x18\x18\x11\x13\x01\x8d\r",
            17);
        s += " and some plain text after it\r\n";
        return Bytes(s.begin(), s.end());
    }();
    return b;
}

}  // namespace orv::xfer::test
