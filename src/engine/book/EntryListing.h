#pragma once
// The entry record as readable text: every field as "name = value", one per line, in file order.

#include <string>

#include "book/SessionEntry.h"

namespace orv::book {

// Text fields up to their NUL with bytes below 32 or above 126 as \xHH and "\" as "\\"; numbers
// in decimal; colours as 0x and eight hex digits; character pairs and reserved byte blocks as
// their bytes in decimal; the font as its members and face.
std::string formatEntry(const SessionEntry& entry);

}  // namespace orv::book
