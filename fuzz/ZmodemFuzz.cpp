// Fuzzes the ZMODEM header and subpacket readers and a receiver fed arbitrary host bytes, with
// files in memory. The first byte picks the split size and the receiver's options.

#include <cstddef>
#include <cstdint>

#include "net/HostOutput.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"
#include "xfer/ZmodemFrame.h"
#include "xfer/ZmodemReceiver.h"

using namespace orv::xfer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t mode = data[0];
    ++data;
    --size;
    // The low four bits times 17, plus 1, give slices of 1 to 256 bytes; for example mode 0x03
    // gives 52.
    size_t chunk = 1 + (mode & 0x0F) * 17;
    bool escape_all = mode & 0x10;

    // After every result that is not kPending the header reader is restarted, so the rest of each
    // slice is parsed as new headers.
    zm::HeaderReader header;
    header.start();
    zm::SubpacketReader sub;
    sub.start(1024, mode & 0x20);
    bool sub_done = false;
    for (size_t pos = 0; pos < size; pos += chunk) {
        const uint8_t* p = data + pos;
        const uint8_t* end = data + std::min(size, pos + chunk);
        while (p < end) {
            int r = header.feed(p, end, escape_all);
            if (r != zm::HeaderReader::kPending) header.start();
        }
        // The subpacket reader is started only once, so it stops after its first result. It reads
        // through its own pointer `q` from the start of each slice, leaving `p` to the header
        // reader.
        if (!sub_done) {
            const uint8_t* q = data + pos;
            sub_done = sub.feed(q, end, escape_all) != zm::SubpacketReader::kPending;
        }
    }

    orv::net::NullHostOutput out;
    NullTransferEvents events;
    MemoryFileOps files;
    files.files["exists.bin"] = std::vector<uint8_t>(100, 'e');
    // Bits 4 and 5 also chose escaping and the subpacket mode above, so the readers and the
    // receiver see matching settings.
    ZmodemOptions o;
    o.skip_existing = mode & 0x40;
    o.crash_recover = mode & 0x80;
    o.segmented = mode & 0x20;
    o.escape_control = mode & 0x10;
    o.keep_backup = true;
    ZmodemReceiver rx(out, events, files, o);
    uint64_t now = 0;
    rx.start(now);
    // The clock moves 3000 units per slice, and the loop stops once the receiver reports done.
    for (size_t pos = 0; pos < size && !rx.isDone(); pos += chunk) {
        rx.feed(std::span(data + pos, std::min(chunk, size - pos)), now);
        now += 3000;
        rx.tick(now);
    }
    // Every name in the map, received or seeded, must be a plain file name.
    for (const auto& [name, bytes] : files.files)
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.empty() || name == "." || name == "..")
            __builtin_trap();
    return 0;
}
