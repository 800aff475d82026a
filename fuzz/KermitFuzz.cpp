// Fuzzes the Kermit packet reader and a receiver fed arbitrary host bytes, with files in memory.
// The first byte picks the split size, the receiver's options and whether a valid send-init
// comes first (so that long packets and eighth-bit prefixing are reached).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/KermitPacket.h"
#include "xfer/KermitReceiver.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"

using namespace orv::xfer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t mode = data[0];
    ++data;
    --size;
    size_t chunk = 1 + (mode & 0x0F) * 37;

    kermit::PacketReader reader;
    reader.setLimit(mode & 0x10 ? 9024 : 100);
    reader.setCheckType(mode & 0x20 ? 2 : 1);
    reader.setStripParity(mode & 0x40);
    for (size_t pos = 0; pos < size; pos += chunk) {
        const uint8_t* p = data + pos;
        const uint8_t* end = data + std::min(size, pos + chunk);
        while (p < end) {
            int r = reader.feed(p, end);
            if (r == kermit::PacketReader::kPending) break;
            if (r == kermit::PacketReader::kPacket) {
                auto d = reader.data();
                if (d.size() > reader.limit()) __builtin_trap();
                std::vector<uint8_t> out;
                kermit::decode(d, kermit::Quoting{'#', '&', true}, out);
                if (out.size() > d.size()) __builtin_trap();
            }
        }
    }

    orv::net::NullHostOutput out;
    NullTransferEvents events;
    MemoryFileOps files;
    files.files["exists.bin"] = std::vector<uint8_t>(100, 'e');
    KermitOptions o;
    o.packet_size = mode & 0x10 ? 9024 : (mode & 0x20 ? 94 : 1024);
    o.eight_bit_prefix = mode & 0x40;
    o.keep_backup = true;
    KermitReceiver rx(out, events, files, o);
    uint64_t now = 0;
    rx.start(now);
    if (mode & 0x80) {
        std::vector<uint8_t> init;
        kermit::appendPacket(
            init, 0, 'S',
            std::vector<uint8_t>{'~', '*', ' ', '@', '-', '#', 'Y', '2', ' ', '*', ' ', '~', '~'},
            1, false);
        rx.feed(init, now);
    }
    for (size_t pos = 0; pos < size && !rx.isDone(); pos += chunk) {
        rx.feed(std::span(data + pos, std::min(chunk, size - pos)), now);
        now += 9000;
        rx.tick(now);
    }
    for (const auto& [name, bytes] : files.files)
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.empty() || name == "." || name == "..")
            __builtin_trap();
    return 0;
}
