/*
 * Looks up a terminal_type's display name and its default terminal ID in one table indexed by type
 * minus 1.
 */
#include "book/TerminalTypes.h"

namespace orv::book {

namespace {

struct TypeInfo {
    const char* name;
    const char* id;
};
constexpr TypeInfo kTypes[kTerminalTypeCount] = {
    {"TTY", "UNKNOWN"},   {"VT100(Ansi Color)", "ANSI"},
    {"VT52", "vt52"},     {"VT100", "vt100"},
    {"VT102", "vt102"},   {"VT220", "vt220"},
    {"VT320", "vt320"},   {"Wyse50", "Wyse50"},
    {"SCO-ANSI", "ansi"}, {"IBM3151", "ibm3151"},
};

bool known(int type) { return type >= 1 && type <= kTerminalTypeCount; }

}  // namespace

const char* terminalTypeName(int type) { return known(type) ? kTypes[type - 1].name : ""; }

// A number outside 1..10 is replaced by kVt100 (4), so it reads row 3 of the table.
const char* defaultTerminalId(int type) { return kTypes[(known(type) ? type : kVt100) - 1].id; }

}  // namespace orv::book
