#pragma once
// The entry record as readable text: every field as "name = value", one per line, in file order,
// then the settings its sidecar adds.

#include <string>

#include "book/SessionEntry.h"

namespace orv::book {

// Text fields up to their NUL with bytes below 32 or above 126 as \xHH and "\" as "\\"; numbers
// in decimal; colours as 0x and eight hex digits; character pairs and reserved byte blocks as
// their bytes in decimal; the font as its members and face.
std::string formatEntry(const SessionEntry& entry);

// The settings in effect that the record has no field for, in the same form: the character set
// and the carrier, and the carrier's own settings for SSH and serial entries.
std::string formatExtensions(const SessionEntry& entry);

}  // namespace orv::book
