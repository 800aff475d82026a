/*
 * Maps each Charset to its display title and lowercase key through one table indexed by the enum's
 * value, and finds a Charset from a key by scanning every set and comparing without regard to
 * ASCII case.
 */
#include "book/Charset.h"

namespace orv::book {

namespace {

struct CharsetNames {
    std::string_view title;
    std::string_view key;
};

// Indexed by the enum's underlying value, so rows must stay in enumerator order; extra rows fail
// to compile, and missing trailing rows leave empty names.
constexpr std::array<CharsetNames, kCharsets.size()> kNames = {{
    {"UTF-8", "utf-8"},
    {"OEM/DOS (CP437)", "cp437"},
    {"Windows-1252", "cp1252"},
    {"ISO-8859-1", "iso-8859-1"},
    {"ISO-8859-15", "iso-8859-15"},
    {"KOI8-R", "koi8-r"},
}};

// Folds only A–Z, so other bytes must match exactly; strings of different lengths never match.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string_view charsetTitle(Charset charset) { return kNames[static_cast<int>(charset)].title; }

std::string_view charsetKey(Charset charset) { return kNames[static_cast<int>(charset)].key; }

// For example, "KOI8-R" finds Koi8R; an empty or unknown key gives nullopt.
std::optional<Charset> charsetFromKey(std::string_view key) {
    for (Charset c : kCharsets)
        if (sameIgnoringCase(key, charsetKey(c))) return c;
    return std::nullopt;
}

}  // namespace orv::book
