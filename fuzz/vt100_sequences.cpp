// Host bytes through the VT100-family and SCO-ANSI emulations. The first byte picks the type and
// the screen width; the rest is received in chunks whose sizes come from the input as well.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/HostOutput.h"
#include "term/Terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static constexpr int kTypes[] = {2, 4, 5, 6, 7, 9};
    orv::book::SessionEntry entry;
    entry.terminal_type = static_cast<int16_t>(kTypes[data[0] % 6]);
    entry.wide_columns = (data[0] & 0x80) ? 1 : 0;
    entry.autowrap = (data[0] & 0x40) ? 0 : 1;
    orv::net::NullHostOutput out;
    orv::term::Terminal term(entry, out, 60);
    term.sessionStarted();
    size_t pos = 1;
    while (pos < size) {
        const size_t chunk = 1 + data[pos] % 64;
        const size_t n = chunk < size - pos ? chunk : size - pos;
        term.receive(std::span(data + pos, n));
        pos += n;
        if ((data[pos - 1] & 0x3F) == 0x3F) term.resetTerm();
    }
    return 0;
}
