// Fuzzes the Kermit packet reader, a receiver fed arbitrary host bytes and a sender fed arbitrary
// replies, with files in memory. The first byte picks the split size, the options and whether
// a valid send-init comes first (so that long packets and eighth-bit prefixing are reached).
// Every packet the sender writes must keep to the length the peer's answer allowed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/KermitPacket.h"
#include "xfer/KermitReceiver.h"
#include "xfer/KermitSender.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"

using namespace orv::xfer;

namespace {

// Checks each packet the sender writes against the limit it agreed to.
struct CheckedOutput : orv::net::HostOutput {
    using orv::net::HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t> w) override {
        size_t i = 0;
        while (i < w.size() && w[i] != kermit::kMark) ++i;
        if (i + 6 > w.size()) return;
        if (w[i + 1] == ' ') {
            size_t n = size_t(kermit::unchar(w[i + 4])) * 95 + size_t(kermit::unchar(w[i + 5]));
            if (n > *limit || i + 7 + n + 1 != w.size()) __builtin_trap();
        } else if (kermit::unchar(w[i + 1]) > 94 ||
                   i + 2 + size_t(kermit::unchar(w[i + 1])) + 1 != w.size()) {
            __builtin_trap();
        }
    }
    const uint32_t* limit = nullptr;
};

}  // namespace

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

    KermitOptions so = o;
    so.packet_size = mode & 0x10 ? 9024 : (mode & 0x20 ? 70 : 1024);
    MemoryFileOps src;
    src.files["a.bin"] = std::vector<uint8_t>(5000, 0x8d);
    src.files["b.bin"] = std::vector<uint8_t>(data, data + size);
    CheckedOutput wire;
    KermitSender tx(wire, events, src, so, {"a.bin", "b.bin"});
    wire.limit = &tx.params().send_limit;
    now = 0;
    tx.start(now);
    for (size_t pos = 0; pos < size && !tx.isDone(); pos += chunk) {
        tx.feed(std::span(data + pos, std::min(chunk, size - pos)), now);
        now += 4000;
        tx.tick(now);
    }

    for (const auto& [name, bytes] : files.files)
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.empty() || name == "." || name == "..")
            __builtin_trap();
    return 0;
}
