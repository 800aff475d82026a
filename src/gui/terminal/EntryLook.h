#pragma once
// The terminal font and character set of an entry: the LOGFONTA face looked up among the system's
// fonts (the system's fixed-pitch font when it is missing), its height in pixels, and the code page
// the bytes 128..255 are shown in (CP437 for the OEM set and the face "Terminal", Windows-1252
// otherwise).

#include <QFont>

#include "term/CodePages.h"

namespace orv::book {
struct LogFont;
struct SessionEntry;
}  // namespace orv::book

namespace orv::gui {

QFont fontFromLogFont(const book::LogFont& font);
term::CodePage codePageOf(const book::LogFont& font);
// Colour emulations (types 2 and 9) draw on palette black with palette light grey as the pair.
void forceAnsiColors(book::SessionEntry& entry);

}  // namespace orv::gui
