/*
 * Returns a line's first end cells as watchers read them: the raw bytes in place, or, in UTF-8
 * mode with a code cell present, a copy in the caller's buffer with each code cell expanded to
 * UTF-8.
 */
#include "term/WatchedText.h"

#include <algorithm>
#include <cstring>

#include "term/Utf8Text.h"

namespace orv::term {

std::string_view watchedText(const ScreenModel& screen, int slot, int end, std::string& buffer,
                             std::size_t* first) {
    const ScreenLine& line = screen.line(slot);
    end = std::clamp(end, 0, kLineCells);
    const auto* bytes = reinterpret_cast<const char*>(line.text.data());
    if (!screen.unicode() ||
        std::memchr(bytes, kCodeCell, static_cast<std::size_t>(end)) == nullptr)
        return {bytes, static_cast<std::size_t>(end)};
    const std::size_t firstColumn = first ? *first : 0;
    buffer.clear();
    for (int c = 0; c < end; ++c) {
        // Expanded cells shift offsets, so the named column is mapped to its byte offset here.
        if (first && static_cast<std::size_t>(c) == firstColumn) *first = buffer.size();
        const uint8_t b = line.text[static_cast<std::size_t>(c)];
        if (b == kCodeCell)
            buffer += toUtf8(screen.cellText(slot, c));
        else
            buffer += static_cast<char>(b);
    }
    return buffer;
}

}  // namespace orv::term
