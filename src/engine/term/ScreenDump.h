#pragma once
// Text dumps of the screen model, shared by orvanta-cli (--replay, the online --dump-screen) and
// the tests: the live screen with the cursor, the attribute bytes, and the lines held in the ring.

#include <cstdint>
#include <span>
#include <string>

#include "term/ScreenModel.h"

namespace orv::term {

// Raw bytes, except bytes below 32 written \xHH (lower-case hex) and a backslash written \\.
std::string escapeCells(std::span<const uint8_t> cells);
// The meaningful cells of one line (0 .. length − 1), escaped.
std::string lineText(const ScreenLine& line);
// The same for the line in `slot`; in UTF-8 mode the cells' characters as UTF-8 (a wide
// character once), escaped alike.
std::string lineText(const ScreenModel& screen, int slot);
// `rows` lines of the live screen, then "cursor: ROW,COL" (1-based; COL is columns + 1 while a
// wrap is deferred). Every line ends with '\n'.
std::string dumpScreen(const ScreenModel& screen);
// `rows` lines of `columns` attribute bytes, two lower-case hex digits each.
std::string dumpAttributes(const ScreenModel& screen);
// Every line held in the ring, oldest first.
std::string dumpHistory(const ScreenModel& screen);

}  // namespace orv::term
