/*
 * Builds plain-text dumps of the screen model. Lines are rendered from their meaningful cells,
 * with control bytes and backslashes escaped, so that every output line stays on one text line. In
 * UTF-8 mode each cell's characters are emitted instead of the raw byte. ASCII characters are
 * escaped the same way as bytes.
 */
#include "term/ScreenDump.h"

#include <algorithm>

#include "term/Utf8Text.h"

namespace orv::term {

namespace {
constexpr char kHex[] = "0123456789abcdef";
}

std::string escapeCells(std::span<const uint8_t> cells) {
    std::string out;
    // The reserve is only a lower bound, since escaped bytes take two or four characters.
    out.reserve(cells.size());
    for (uint8_t c : cells) {
        // Byte 27 becomes \x1b; bytes 127 and above are copied as they are.
        if (c < 32) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string lineText(const ScreenLine& line) {
    const int n = std::clamp<int>(line.length, 0, kLineCells);
    return escapeCells(std::span(line.text.data(), static_cast<size_t>(n)));
}

std::string lineText(const ScreenModel& screen, int slot) {
    const ScreenLine& line = screen.line(slot);
    if (!screen.unicode()) return lineText(line);
    std::string out;
    const int n = std::clamp<int>(line.length, 0, kLineCells);
    for (int c = 0; c < n; ++c) {
        for (char32_t ch : screen.cellText(slot, c)) {
            // An ASCII character goes through escapeCells as a one-byte span, so control
            // characters look the same as in the byte path.
            if (ch < 0x80) {
                const auto b = static_cast<uint8_t>(ch);
                out += escapeCells(std::span(&b, 1));
            } else {
                appendUtf8(out, ch);
            }
        }
    }
    return out;
}

std::string dumpScreen(const ScreenModel& screen) {
    std::string out;
    for (int r = 0; r < screen.rows(); ++r) {
        out += lineText(screen, screen.slotOfRow(r));
        out += '\n';
    }
    // The position is converted to 1-based: row 0, column 5 prints as "cursor: 1,6".
    out += "cursor: " + std::to_string(screen.cursorRow + 1) + "," +
           std::to_string(screen.cursorCol + 1) + "\n";
    return out;
}

std::string dumpAttributes(const ScreenModel& screen) {
    std::string out;
    for (int r = 0; r < screen.rows(); ++r) {
        const uint8_t* a = screen.attrs(screen.slotOfRow(r));
        // Every screen column is printed, including cells past the line's length.
        for (int c = 0; c < screen.columns(); ++c) {
            out += kHex[a[c] >> 4];
            out += kHex[a[c] & 15];
        }
        out += '\n';
    }
    return out;
}

std::string dumpHistory(const ScreenModel& screen) {
    std::string out;
    const int held = screen.heldLines();
    for (int i = 0; i < held; ++i) {
        // heldSlot(0) is the oldest line, whether or not the ring has wrapped.
        out += lineText(screen, screen.heldSlot(i));
        out += '\n';
    }
    return out;
}

}  // namespace orv::term
