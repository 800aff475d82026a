// Typed key definitions and key map images: decoding never yields more than 15 bytes, and the
// display form of any slot decodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "keyboard/KeyMap.h"

using namespace orv::keyboard;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const DecodedDefinition d = decodeKeyDefinition(text);
    if (d.bytes.size() > KeyMap::kMaxStringLength) std::abort();

    if (size >= KeyMap::kSize) {
        const KeyMap map(std::span<const uint8_t, KeyMap::kSize>(data, KeyMap::kSize));
        for (int slot = 0; slot < 2 * KeyMap::kSlotsPerPlane; ++slot) {
            const std::string_view s = map.linearSlot(slot);
            const DecodedDefinition back = decodeKeyDefinition(keyDefinitionText(s));
            if (!back.ok || back.bytes != s) std::abort();
        }
    }
    return 0;
}
