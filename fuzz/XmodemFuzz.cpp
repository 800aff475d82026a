// Fuzzes the XMODEM block collector, the XMODEM/YMODEM receivers and the senders fed arbitrary
// host bytes, with files in memory. The first byte picks the protocol, the split size and the
// clock's steps.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/HostOutput.h"
#include "xfer/AsciiReceiver.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"
#include "xfer/XmodemBlock.h"
#include "xfer/XmodemReceiver.h"
#include "xfer/XmodemSender.h"
#include "xfer/YmodemSender.h"

using namespace orv::xfer;

namespace {

// Starts the engine at time 0, then feeds the input in slices of `chunk` bytes until it reports
// done. After each slice it pumps at most four times, so an engine that keeps wanting to pump
// cannot stall the run. It then moves the clock on by `step` and ticks, so timeouts are reached:
// with step 30000 every slice costs 30000 clock units, with step 10 only long inputs get that far.
void feedAll(TransferEngine& e, const uint8_t* data, size_t size, size_t chunk, uint64_t step) {
    uint64_t now = 0;
    e.start(now);
    for (size_t pos = 0; pos < size && !e.isDone(); pos += chunk) {
        e.feed(std::span(data + pos, std::min(chunk, size - pos)), now);
        for (int i = 0; i < 4 && e.wantsPump(); ++i) e.pump(now);
        now += step;
        e.tick(now);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t mode = data[0];
    ++data;
    --size;
    // Bits 3 to 5 give 0..7, so the slice size is 1, 38, 75 up to 260; for example mode 0x18 gives
    // 1 + 3 * 37 = 112.
    size_t chunk = 1 + (mode >> 3 & 0x07) * 37;
    uint64_t step = (mode & 0x80) ? 30000 : 10;
    // (mode & 7) % 5 maps 0..7 to 0,1,2,3,4,0,1,2, so the protocol value is always 3..7.
    auto protocol = static_cast<TransferProtocol>(3 + (mode & 0x07) % 5);

    // The collector alone, with every length rule.
    using Lengths = XmodemBlockCollector::Lengths;
    XmodemBlockCollector c(static_cast<Lengths>(mode % 3), mode & 0x40);
    for (size_t pos = 0; pos < size; pos += chunk) {
        const uint8_t* p = data + pos;
        const uint8_t* end = data + std::min(size, pos + chunk);
        // The loop ends only because feed moves `p` forward; after a BadStart the collector is
        // reset so later bytes can start a new block.
        while (p < end) {
            auto r = c.feed(p, end);
            if (c.buffered() > xm::kMaxBlock || c.block().size() > xm::kMaxBlock) __builtin_trap();
            if (r == XmodemBlockCollector::Result::BadStart) c.reset();
        }
    }

    orv::net::NullHostOutput out;
    NullTransferEvents events;
    MemoryFileOps files;
    files.files["exists.bin"] = std::vector<uint8_t>(100, 'e');
    XmodemOptions o{protocol, 3, true};
    {
        XmodemReceiver rx(out, events, files, o, "target.bin");
        feedAll(rx, data, size, chunk, step);
    }
    size_t written = 0;
    // Every file except the two seeded names must be a plain name, with no separator and not
    // empty, "." or "..". Their total size may not exceed the input size.
    for (const auto& [name, bytes] : files.files) {
        if (name == "exists.bin" || name == "exists.bak") continue;
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.empty() || name == "." || name == "..")
            __builtin_trap();
        written += bytes.size();
    }
    if (written > size) __builtin_trap();  // never more data out than came in

    AsciiOptions a;
    a.end_char = "^D";
    AsciiReceiver ascii(out, events, files, a, "ascii.txt");
    feedAll(ascii, data, size, chunk, step);

    // Senders fed arbitrary answers.
    MemoryFileOps src;
    // A 3000-byte file and a 5-byte file give the senders one large and one very short source.
    // Both senders read from `src` and take the same input bytes as the host's answers.
    src.files["/s/a"] = std::vector<uint8_t>(3000, 'a');
    src.files["/s/b"] = std::vector<uint8_t>(5, 'b');
    XmodemSender xs(out, events, src, o, "/s/a");
    feedAll(xs, data, size, chunk, step);
    YmodemSender ys(out, events, src, o, {"/s/a", "/s/b"});
    feedAll(ys, data, size, chunk, step);
    return 0;
}
