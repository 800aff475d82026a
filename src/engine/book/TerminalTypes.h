#pragma once
// The emulations an entry's terminal_type names: their numbers, names, the terminal ID reported
// when the entry's terminal_id is empty, and which of them draw in colour.

namespace orv::book {

enum TerminalType : int {
    kTty = 1,
    kVt100Color = 2,
    kVt52 = 3,
    kVt100 = 4,
    kVt102 = 5,
    kVt220 = 6,
    kVt320 = 7,
    kWyse50 = 8,
    kScoAnsi = 9,
    kIbm3151 = 10,
};
inline constexpr int kTerminalTypeCount = 10;

const char* terminalTypeName(int type);  // "TTY", "VT100(Ansi Color)", ...; "" for no type
// "UNKNOWN", "ANSI", "vt52", ...; a number that names no type reports as VT100, the default type.
const char* defaultTerminalId(int type);
// VT100(Ansi Color) and SCO-ANSI: attributes through the 16-colour palette, no colour choice.
constexpr bool isColorType(int type) { return type == kVt100Color || type == kScoAnsi; }

}  // namespace orv::book
