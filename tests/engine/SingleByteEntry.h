#pragma once
// An entry whose terminal keeps byte cells (Windows-1252): the tests of the single-byte behaviour
// (8-bit controls, 255 as data, the line-drawing bytes) read the cells as bytes.

#include "book/SessionEntry.h"

namespace orv::test {

inline book::SessionEntry singleByteEntry() {
    book::SessionEntry e;
    e.ext.charset = book::Charset::Windows1252;
    return e;
}

}  // namespace orv::test
