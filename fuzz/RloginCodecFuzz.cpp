// Host input to the Rlogin codec: data reads with an urgent mark anywhere (or none) and urgent
// bytes. Checks that filtering never grows the data and removes at most one byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "net/RloginCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::net::NullHostOutput out;
    orv::net::RloginCodec codec(out);
    size_t i = 0;
    while (i + 2 <= size) {
        const uint8_t op = data[i];
        const uint8_t requested = data[i + 1];
        i += 2;
        const size_t len = std::min<size_t>(requested, size - i);
        if (op & 1) {
            codec.urgent(static_cast<uint8_t>(len));
            codec.resized(op, len);
            continue;
        }
        std::vector<uint8_t> chunk(data + i, data + i + len);
        i += len;
        const std::optional<size_t> mark = (op & 2) ? std::optional<size_t>(op >> 2) : std::nullopt;
        const size_t kept = codec.takeData(chunk, mark);
        if (kept > len || kept + 1 < len) std::abort();
    }
    return 0;
}
