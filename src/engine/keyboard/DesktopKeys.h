#pragma once
// The keys people bring from other desktop terminals (xterm, GNOME Terminal, Konsole, PuTTY):
// clipboard keys, history scrolling and the window's own commands on Ctrl+Shift. A chord is
// taken by the window only when the key map gives it nothing, so a user's own mapping wins.

#include "keyboard/KeyMap.h"

namespace orv::keyboard {

enum class DesktopAction {
    None,  // the key goes to the key map / the host
    Copy,
    Paste,
    PageUp,  // history: one page back
    PageDown,
    LineUp,  // history: one line back
    LineDown,
    Find,
    FindNext,
    SelectAll,
    Telnetbook,
    QuickConnect,
    Disconnect,
    Capture,
};

struct KeyChord {
    int virtualKey = 0;  // Windows virtual-key code (letters 'A'..'Z', Insert 45, Page Up 33 …)
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// What the chord does in the window. Shift with Insert, Page Up or Page Down yields to a string
// in the shifted plane of the map; letters are never in the map, and Ctrl has no plane of its own.
DesktopAction desktopAction(const KeyChord& chord, const KeyMap& map);

// The letter of a window command's Ctrl+Shift chord ('C' for Copy), or 0 when it has none.
char commandLetter(DesktopAction action);

}  // namespace orv::keyboard
