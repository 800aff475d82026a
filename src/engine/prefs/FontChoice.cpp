/*
 * Maps charset codes to the Script list's names and back through one table, converts point sizes
 * to negative LOGFONT heights and back at a given dpi, and applies a chosen size, face and script
 * to a font.
 */
#include "prefs/FontChoice.h"

#include <cstdio>
#include <cstdlib>

#include "book/SessionEntry.h"

namespace orv::prefs {

namespace {

struct Named {
    uint8_t charset;
    std::string_view name;
};
// Both lookups go through this table; charsetOf compares names exactly, so case matters there,
// unlike the Terminal face test.
constexpr Named kNames[] = {{kAnsiCharset, "Ansi"},
                            {kDefaultCharset, "Default"},
                            {kSymbolCharset, "Symbol"},
                            {kShiftJisCharset, "ShiftJIS"},
                            {kOemCharset, "OEM/DOS"}};

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string_view charsetName(uint8_t charset) {
    for (const Named& n : kNames)
        if (n.charset == charset) return n.name;
    return "Unknown";
}

uint8_t charsetOf(std::string_view name) {
    for (const Named& n : kNames)
        if (n.name == name) return n.charset;
    return kDefaultCharset;
}

std::string_view scriptOf(const book::LogFont& font) {
    // A Terminal face counts as OEM/DOS whatever its charset field holds.
    if (font.charset == kOemCharset || equalNoCase(book::textOf(font.face), "Terminal"))
        return "OEM/DOS";
    return charsetName(font.charset);
}

// 12 points at 96 dpi: 12*96 = 1152, divided by 72 is 16, so the height is -16.
int32_t heightForPoints(int points, int dpi) { return -((points * dpi) / 72); }

int pointsForHeight(int32_t height, int dpi) {
    if (dpi <= 0) return 0;
    const long long h = std::llabs(static_cast<long long>(height));
    // Adding half the dpi rounds to the nearest point: height -16 at 96 dpi gives (16*72+48)/96 =
    // 12; a dpi of 0 or less gives 0.
    return static_cast<int>((h * 72 + dpi / 2) / dpi);
}

std::string sizeLabel(int points) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d", points);
    return text;
}

void applySize(book::LogFont& font, std::string_view face, int points, std::string_view script,
               int dpi) {
    font.height = heightForPoints(points, dpi);
    font.width = 0;
    book::setText(font.face, face);
    font.charset = charsetOf(script);
}

}  // namespace orv::prefs
