/*
 * Turns a key chord into a window action. Chords with Alt never act. Ctrl+Shift letters are
 * matched through one table, and commandLetter searches the same table in the other direction.
 * Insert, Page Up and Page Down act only when their slot in the map's shifted plane is empty.
 */
#include "keyboard/DesktopKeys.h"

namespace orv::keyboard {

namespace {

constexpr int kPageUp = 33, kPageDown = 34, kInsert = 45;

struct LetterCommand {
    char letter;
    DesktopAction action;
};

constexpr LetterCommand kLetters[] = {
    {'C', DesktopAction::Copy},         {'V', DesktopAction::Paste},
    {'F', DesktopAction::Find},         {'G', DesktopAction::FindNext},
    {'A', DesktopAction::SelectAll},    {'T', DesktopAction::Telnetbook},
    {'O', DesktopAction::QuickConnect}, {'D', DesktopAction::Disconnect},
    {'L', DesktopAction::Capture},
};

// The virtual key minus Page Up's code (33) is the slot, so Page Down uses slot 1 and Insert (45)
// slot 12.
bool shiftedSlotEmpty(const KeyMap& map, int virtualKey) {
    return map.slot(KeyMap::Plane::Shifted, virtualKey - kPageUp).empty();
}

}  // namespace

DesktopAction desktopAction(const KeyChord& k, const KeyMap& map) {
    if (k.alt) return DesktopAction::None;
    // Ctrl+Shift+Insert and Ctrl+Shift on a page key pass this check, then reach the switch below,
    // where Ctrl+Shift+Insert gives None.
    if (k.ctrl && k.shift) {
        for (const LetterCommand& c : kLetters)
            if (k.virtualKey == c.letter) return c.action;
    }
    switch (k.virtualKey) {
        case kInsert:
            if (k.ctrl && !k.shift) return DesktopAction::Copy;
            if (k.shift && !k.ctrl && shiftedSlotEmpty(map, kInsert)) return DesktopAction::Paste;
            return DesktopAction::None;
        case kPageUp:
        case kPageDown: {
            // Shift+Page Up scrolls a page and Ctrl+Shift+Page Up a line; without Shift, or when
            // the map defines the shifted slot, the key is left to the map.
            if (!k.shift || !shiftedSlotEmpty(map, k.virtualKey)) return DesktopAction::None;
            const bool up = k.virtualKey == kPageUp;
            if (k.ctrl) return up ? DesktopAction::LineUp : DesktopAction::LineDown;
            return up ? DesktopAction::PageUp : DesktopAction::PageDown;
        }
        default:
            return DesktopAction::None;
    }
}

char commandLetter(DesktopAction action) {
    for (const LetterCommand& c : kLetters)
        if (c.action == action) return c.letter;
    return 0;
}

}  // namespace orv::keyboard
