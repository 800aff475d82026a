// The desktop keys: which chords the window takes, and that a user's shifted-plane string wins.
#include <gtest/gtest.h>

#include "keyboard/DesktopKeys.h"
#include "keyboard/KeyTranslator.h"

using namespace orv::keyboard;
using A = DesktopAction;

namespace {

// These are virtual-key codes, and the key map stores these keys at slot code - 33: Page Up is
// slot 0, Page Down slot 1 and Insert slot 12.
constexpr int kInsert = 45, kPageUp = 33, kPageDown = 34;

// Only the unshifted plane is filled, so every shifted slot stays empty and the window is free to
// claim Shift chords on these keys.
KeyMap vt100Like() {
    KeyMap m;
    m.setSlot(KeyMap::Plane::Unshifted, kInsert - 33, "\x1b[2~");
    m.setSlot(KeyMap::Plane::Unshifted, kPageUp - 33, "\x1b[5~");
    m.setSlot(KeyMap::Plane::Unshifted, kPageDown - 33, "\x1b[6~");
    return m;
}

// The chord fields are virtual key, shift, ctrl and, when given, alt. Letters need both Shift and
// Ctrl, while on Insert a single modifier picks Copy or Paste and Ctrl+Shift+Insert is left to the
// host.
TEST(DesktopKeys, ChordsTakenByTheWindow) {
    const KeyMap map = vt100Like();
    const struct {
        KeyChord chord;
        A action;
    } cases[] = {
        {{'C', true, true}, A::Copy},
        {{'V', true, true}, A::Paste},
        {{kInsert, false, true}, A::Copy},   // Ctrl+Insert
        {{kInsert, true, false}, A::Paste},  // Shift+Insert, though Insert itself is mapped
        {{kPageUp, true, false}, A::PageUp},
        {{kPageDown, true, false}, A::PageDown},
        {{kPageUp, true, true}, A::LineUp},
        {{kPageDown, true, true}, A::LineDown},
        {{'F', true, true}, A::Find},
        {{'G', true, true}, A::FindNext},
        {{'A', true, true}, A::SelectAll},
        {{'T', true, true}, A::Telnetbook},
        {{'O', true, true}, A::QuickConnect},
        {{'D', true, true}, A::Disconnect},
        {{'L', true, true}, A::Capture},
        // What the host needs stays the host's.
        {{'C', false, true}, A::None},       // Ctrl+C is ^C
        {{'V', false, true}, A::None},       // Ctrl+V is ^V (literal next)
        {{kInsert, false, false}, A::None},  // Insert sends its string
        {{kPageUp, false, false}, A::None},
        {{kPageUp, false, true}, A::None},
        {{kInsert, true, true}, A::None},
        {{'C', true, true, true}, A::None},  // with Alt: not ours
        {{'X', true, true}, A::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chord.virtualKey << " shift " << c.chord.shift
                                        << " ctrl " << c.chord.ctrl);
        EXPECT_EQ(desktopAction(c.chord, map), c.action);
    }
}

// A non-empty shifted string takes Shift+Insert and Shift+Page Up back from the window, and on
// Page Up it blocks Ctrl+Shift too.
TEST(DesktopKeys, UserStringInTheShiftedPlaneWinsAndIsSent) {
    KeyMap map = vt100Like();
    map.setSlot(KeyMap::Plane::Shifted, kInsert - 33, "\x1b[2;2~");
    map.setSlot(KeyMap::Plane::Shifted, kPageUp - 33, "\x1b[5;2~");
    EXPECT_EQ(desktopAction({kInsert, true, false}, map), A::None);
    EXPECT_EQ(desktopAction({kPageUp, true, false}, map), A::None);
    EXPECT_EQ(desktopAction({kPageUp, true, true}, map), A::None);
    EXPECT_EQ(desktopAction({kPageDown, true, false}, map), A::PageDown);  // still empty
    EXPECT_EQ(desktopAction({kInsert, false, true}, map), A::Copy);        // no Ctrl plane

    // The same map drives a real translator with recorded output, to show that a chord taken back
    // is sent as the user's string.
    orv::book::SessionEntry entry;
    orv::term::TerminalModes modes;
    orv::net::RecordingHostOutput out;
    TypedSender sender{entry, out};
    sender.setConnected(true);
    KeyTranslator keys{map, modes, entry, sender};
    // Holding 16 picks the shifted plane, as the expected bytes show. The first Insert sends the
    // shifted string, and after the release the second Insert sends the plain one.
    keys.keyDown(16);
    keys.keyDown(kInsert);
    keys.keyUp(16);
    keys.keyDown(kInsert);
    keys.keyDown(16);
    keys.keyDown(kPageDown);  // empty shifted slot: the plain string
    // Three writes join in order: shifted Insert, plain Insert, then plain Page Down.
    EXPECT_EQ(std::string(out.all.begin(), out.all.end()), "\x1b[2;2~\x1b[2~\x1b[6~");
}

// An action with no letter reports 0, as Page Up does here.
TEST(DesktopKeys, EveryLetterCommandHasItsLetter) {
    EXPECT_EQ(commandLetter(A::Copy), 'C');
    EXPECT_EQ(commandLetter(A::Paste), 'V');
    EXPECT_EQ(commandLetter(A::PageUp), 0);
}

}  // namespace
