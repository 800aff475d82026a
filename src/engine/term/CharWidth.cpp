#include "term/CharWidth.h"

#include <utf8proc.h>

namespace orv::term {

CharClass charClass(char32_t ch) {
    // Ranges where utf8proc's answer is known, so the most frequent text needs no lookup.
    if ((ch >= 0x20 && ch < 0x7F) || (ch >= 0xA0 && ch < 0x300) || (ch >= 0x2500 && ch < 0x25A0))
        return CharClass::Narrow;
    if (ch >= 0x4E00 && ch < 0xA000) return CharClass::Wide;
    const auto cp = static_cast<utf8proc_int32_t>(ch);
    if (!utf8proc_codepoint_valid(cp)) return CharClass::Narrow;  // shown as U+FFFD would be
    const int width = utf8proc_charwidth(cp);
    if (width >= 2) return CharClass::Wide;
    if (width == 1) return CharClass::Narrow;
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_ME:
        case UTF8PROC_CATEGORY_MC:
            return CharClass::Combining;
        default:
            return CharClass::Zero;
    }
}

}  // namespace orv::term
