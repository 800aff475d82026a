#pragma once
// How many cells a character takes on the screen, from the Unicode data of utf8proc.

namespace orv::term {

enum class CharClass {
    Narrow,     // one cell
    Wide,       // two cells (East Asian wide and fullwidth)
    Combining,  // joins the character before it (nonspacing and enclosing marks)
    Zero,       // takes no cell and is not kept (format characters and the like)
};

CharClass charClass(char32_t ch);

// The cells the character takes: 0, 1 or 2.
inline int cellsOf(CharClass c) { return c == CharClass::Wide ? 2 : c == CharClass::Narrow; }

}  // namespace orv::term
