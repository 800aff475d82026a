#pragma once
// Test helpers for the transfer engines: a recording event sink and a loop that runs a ZMODEM
// sender against a receiver through memory with a fake clock.

#include <functional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"
#include "xfer/TransferFormat.h"
#include "xfer/ZmodemReceiver.h"
#include "xfer/ZmodemSender.h"

namespace orv::xfer::test {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

// Records every event in order; for tests.
class RecordingTransferEvents : public TransferEvents {
  public:
    struct Status {
        std::string text;
        bool operator==(const Status&) const = default;
    };
    struct Error {
        std::string text;
        bool operator==(const Error&) const = default;
    };
    struct Retry {
        std::string text;
        int error_count;
        bool operator==(const Retry&) const = default;
    };
    struct FileName {
        std::string name;
        bool operator==(const FileName&) const = default;
    };
    struct FileSize {
        std::string text;
        bool operator==(const FileSize&) const = default;
    };
    struct Finished {
        int result;
        bool operator==(const Finished&) const = default;
    };
    using Event =
        std::variant<Status, Error, Retry, FileName, FileSize, TransferCounters, Finished>;

    void status(std::string_view t) override { events.push_back(Status{std::string(t)}); }
    void error(std::string_view t) override { events.push_back(Error{std::string(t)}); }
    void retry(std::string_view t, int n) override { events.push_back(Retry{std::string(t), n}); }
    void fileName(std::string_view n) override { events.push_back(FileName{std::string(n)}); }
    void fileSize(std::string_view t) override { events.push_back(FileSize{std::string(t)}); }
    void progress(const TransferCounters& c) override {
        if (keep_progress) events.push_back(c);
        last_progress = c;
        ++progress_count;
    }
    void finished(int r) override { events.push_back(Finished{r}); }

    // Events of one kind, in order.
    template <class T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const auto& e : events)
            if (auto* v = std::get_if<T>(&e)) out.push_back(*v);
        return out;
    }

    bool keep_progress = false;  // progress events are many; by default only the last is kept
    TransferCounters last_progress;
    size_t progress_count = 0;
    std::vector<Event> events;
};

// Bytes a side sends, waiting for the other side.
struct Wire : net::HostOutput {
    using net::HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t> b) override {
        pending.insert(pending.end(), b.begin(), b.end());
        ++writes;
        total += b.size();
    }
    Bytes pending;
    size_t writes = 0;
    size_t total = 0;
};

// A sender and a receiver connected through memory. Each direction delivers in chunks of random
// size (1..max_chunk); a filter may change what the sender's side writes.
struct ZmodemLoop {
    explicit ZmodemLoop(ZmodemOptions sender_options = {}, ZmodemOptions receiver_options = {},
                        std::vector<std::string> paths = {})
        : tx(to_rx, tx_events, src, sender_options, std::move(paths)),
          rx(to_tx, rx_events, dst, receiver_options) {}

    // Runs until both sides are done, or `steps` rounds. The clock moves only when nothing else
    // can happen (to the next deadline).
    void run(size_t steps = 10'000'000) {
        rx.start(now);
        tx.start(now);
        for (size_t i = 0; i < steps && !(tx.isDone() && rx.isDone()); ++i) {
            if (on_round) on_round(*this);
            bool moved = false;
            if (tx.wantsPump()) {
                tx.pump(now);
                moved = true;
            }
            moved |= deliver(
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
    ZmodemSender tx;
    ZmodemReceiver rx;
    uint64_t now = 1000;
    size_t max_chunk = 4096;
    std::mt19937 rng{7};
    std::function<Bytes(const Bytes&)> filter;
    std::function<void(ZmodemLoop&)> on_round;
};

}  // namespace orv::xfer::test
