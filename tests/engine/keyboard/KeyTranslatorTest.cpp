/*
 * Drives KeyTranslator with key-down, character and key-up calls and compares the bytes a
 * TypedSender writes to a recording host output. Each case builds a fresh Rig. Its members are
 * declared in an order that builds entry, modes, map and out before the sender and translator that
 * are constructed from them. The cases cover map lookup, cursor-key and keypad application modes,
 * eight-bit controls, Backspace/Delete swapping, Enter in newline mode, the Shift plane, local
 * echo through the typed path, and rlogin's holding back of DC1 and DC3.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "keyboard/KeyTranslator.h"
#include "net/RloginCodec.h"

using namespace orv::keyboard;
using orv::book::SessionEntry;
using orv::net::RecordingHostOutput;
using orv::net::RloginCodec;
using orv::term::TerminalModes;
using Plane = KeyMap::Plane;

namespace {

constexpr int kVkBack = 8, kVkReturn = 13;

std::string wire(const RecordingHostOutput& out) {
    return std::string(out.all.begin(), out.all.end());
}

struct Rig {
    SessionEntry entry;
    TerminalModes modes;
    KeyMap map;
    RecordingHostOutput out;
    TypedSender sender{entry, out};
    KeyTranslator keys{map, modes, entry, sender};

    // The default entry has backspace_is_delete set to 1, as the golden image shows. Clearing it
    // gives plain cases BS for Backspace and DEL for Delete. The sender is also connected, because
    // it writes nothing otherwise.
    Rig() {
        entry.backspace_is_delete = 0;
        sender.setConnected(true);
    }
    // A key stroke as the window reports it: press, the character it produced (if any), release.
    void press(int vk, int ch = -1, bool keypadEnter = false) {
        keys.keyDown(vk);
        // A ch of -1 means the stroke made no character, as for arrows and function keys.
        if (ch >= 0) keys.character(static_cast<uint8_t>(ch), keypadEnter);
        keys.keyUp(vk);
    }
    // A small VT100-like map.
    void vtMap() {
        // The slots used are 5, 4, 3, 20 and 31, which virtual keys 38 (Up), 37 (Left), 36 (Home),
        // 101 (keypad 5) and 112 (F1) reach in the cases below.
        map.setSlot(Plane::Unshifted, 5, "\x1b[A");
        map.setSlot(Plane::Unshifted, 4, "\x1b[D");
        map.setSlot(Plane::Unshifted, 3, "\x1b[1~");
        map.setSlot(Plane::Unshifted, KeyMap::kKeypadEnterSlot, "\x1bOM");
        map.setSlot(Plane::Unshifted, 20, "\x1bOu");
        map.setSlot(Plane::Unshifted, 31, "\x1bOP");
        map.setSlot(Plane::Shifted, 31, "\x1b[23~");
    }
};

struct KeyCase {
    const char* name;
    std::function<void(Rig&)> setup;
    std::function<void(Rig&)> keys;
    std::string wire;
};
// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTranslation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslation, BytesOnTheWire) {
    Rig rig;
    GetParam().setup(rig);
    GetParam().keys(rig);
    EXPECT_EQ(wire(rig.out), GetParam().wire);
}

auto none = [](Rig&) {};
auto vt = [](Rig& r) { r.vtMap(); };

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTranslation,
    ::testing::Values(
        KeyCase{"ZeroMapArrowsSilentLettersPass", none,
                [](Rig& r) {
                    // With an all-zero map, arrows and Home send nothing, while keys that produce
                    // a character send it.
                    r.press(38);
                    r.press(37);
                    r.press(65, 'a');
                    r.press(53, '5');
                    r.press(36);
                },
                "a5"},
        KeyCase{"UpPlain", vt, [](Rig& r) { r.press(38); }, "\x1b[A"},
        KeyCase{"UpCursorKeysApplication",
                [](Rig& r) {
                    r.vtMap();
                    // Application mode turns the map's ESC [ A into ESC O A.
                    r.modes.cursorKeysApplication = true;
                },
                [](Rig& r) { r.press(38); }, "\x1bOA"},
        // Only the arrows follow cursor-key application mode.
        KeyCase{"HomeIgnoresCursorKeysApplication",
                [](Rig& r) {
                    r.vtMap();
                    r.modes.cursorKeysApplication = true;
                },
                [](Rig& r) { r.press(36); }, "\x1b[1~"},
        KeyCase{"UpEightBit",
                [](Rig& r) {
                    r.vtMap();
                    // Eight-bit controls replace ESC [ with the single byte 0x9B, and with
                    // application mode also on, ESC O with 0x8F, as the next case shows.
                    r.modes.eightBitControls = true;
                },
                [](Rig& r) { r.press(38); },
                "\x9b"
                "A"},
        KeyCase{"UpEightBitApplication",
                [](Rig& r) {
                    r.vtMap();
                    r.modes.eightBitControls = true;
                    r.modes.cursorKeysApplication = true;
                },
                [](Rig& r) { r.press(38); },
                "\x8f"
                "A"},
        KeyCase{"BackspaceAndDeletePlain", none,
                [](Rig& r) {
                    // Backspace arrives with character 8 and Delete (46) with none, yet both reach
                    // the wire.
                    r.press(kVkBack, 8);
                    r.press(46);
                },
                "\x08\x7f"},
        KeyCase{"BackspaceAndDeleteSwapped", [](Rig& r) { r.entry.backspace_is_delete = 1; },
                [](Rig& r) {
                    r.press(kVkBack, 8);
                    r.press(46);
                },
                "\x7f\x08"},
        // A slot string starting with BS: the lookup makes it DEL, the last step sends BS alone.
        KeyCase{"MappedBackspaceStringSwapped",
                [](Rig& r) {
                    r.entry.backspace_is_delete = 1;
                    r.map.setSlot(Plane::Unshifted, 4, "\bxy");
                },
                [](Rig& r) { r.press(37); }, "\x08"},
        KeyCase{"EnterPlain", none, [](Rig& r) { r.press(kVkReturn, 13); }, "\r"},
        KeyCase{"EnterNewLineMode", [](Rig& r) { r.modes.newlineMode = true; },
                [](Rig& r) { r.press(kVkReturn, 13); }, "\r\n"},
        KeyCase{"EnterNewLineModeAndCrToCrLf",
                [](Rig& r) {
                    r.modes.newlineMode = true;
                    // Newline mode gives CR LF, and the outbound CR-to-CRLF option adds a second
                    // LF after the CR, giving "\r\n\n".
                    r.entry.cr_to_crlf_outbound = 1;
                },
                [](Rig& r) { r.press(kVkReturn, 13); }, "\r\n\n"},
        KeyCase{"Keypad5NumericMode", vt, [](Rig& r) { r.press(101, '5'); }, "5"},
        KeyCase{"Keypad5ApplicationMode",
                [](Rig& r) {
                    // In numeric mode keypad 5 sends its character, as the case above shows. In
                    // application mode it sends slot 20's string.
                    r.vtMap();
                    r.modes.keypadApplication = true;
                },
                [](Rig& r) { r.press(101, '5'); }, "\x1bOu"},
        KeyCase{"KeypadEnterApplicationMode",
                [](Rig& r) {
                    r.vtMap();
                    r.modes.keypadApplication = true;
                },
                [](Rig& r) {
                    // The third argument marks a keypad Enter. Only that Enter uses
                    // kKeypadEnterSlot, and the main Enter still sends CR.
                    r.press(kVkReturn, 13, true);
                    r.press(kVkReturn, 13);
                },
                "\x1bOM\r"},
        KeyCase{"KeypadEnterNumericMode", vt, [](Rig& r) { r.press(kVkReturn, 13, true); }, "\r"},
        KeyCase{"F1", vt, [](Rig& r) { r.press(112); }, "\x1bOP"},
        KeyCase{"ShiftF1", vt,
                [](Rig& r) {
                    // Holding 16 makes F1 send the shifted slot 31 string, and releasing it brings
                    // back the plain one.
                    r.keys.keyDown(16);
                    r.press(112);
                    r.keys.keyUp(16);
                    r.press(112);
                },
                "\x1b[23~\x1bOP"},
        // 124..145 read past the unshifted plane into the shifted plane's first slots.
        KeyCase{"KeysPastF12ReadShiftedPlane",
                [](Rig& r) {
                    r.map.setSlot(Plane::Shifted, 0, "x");
                    r.map.setSlot(Plane::Shifted, 21, "y");
                },
                [](Rig& r) {
                    r.press(124);
                    r.press(145);
                    // Key 146 is one past the range that reads the shifted plane and sends
                    // nothing, so only x and y appear.
                    r.press(146);
                },
                "xy"},
        KeyCase{"ArrowCharacterDropped", vt,
                [](Rig& r) {
                    r.keys.keyDown(37);
                    // A character reported while an arrow is down is dropped, so only the arrow's
                    // string is sent.
                    r.keys.character('4');
                    r.keys.keyUp(37);
                },
                "\x1b[D"},
        KeyCase{"NotConnected",
                [](Rig& r) {
                    r.vtMap();
                    // With the sender disconnected, neither mapped strings nor typed characters
                    // reach the output.
                    r.sender.setConnected(false);
                },
                [](Rig& r) {
                    r.press(38);
                    r.press(65, 'a');
                },
                ""}));

// With auto-repeat off, nothing is written on key-down, and the string goes out on release.
TEST(KeyTranslator, AutoRepeatOffActsOnRelease) {
    Rig rig;
    rig.vtMap();
    rig.modes.autoRepeat = false;
    rig.keys.keyDown(38);
    EXPECT_TRUE(rig.out.all.empty());
    rig.keys.keyUp(38);
    EXPECT_EQ(wire(rig.out), "\x1b[A");
}

// Mapped escape strings take the same typed path as characters, so with local_echo set the echo
// gets exactly the wire bytes, eight-bit form included.
TEST(KeyTranslator, EscapeStringsWithLocalEchoGoThroughTheTypedPath) {
    struct Sink : EchoSink {
        std::string shown;
        void echo(std::span<const uint8_t> b) override { shown.append(b.begin(), b.end()); }
    } sink;
    Rig rig;
    rig.vtMap();
    rig.sender.setEchoSink(&sink);
    rig.press(38);
    EXPECT_EQ(sink.shown, "");  // no echo without local_echo
    rig.entry.local_echo = 1;
    rig.modes.eightBitControls = true;
    rig.press(38);
    EXPECT_EQ(wire(rig.out),
              "\x1b[A\x9b"
              "A");
    EXPECT_EQ(sink.shown,
              "\x9b"
              "A");
}

TEST(KeyTranslator, RloginHoldsBackDc1AndDc3InCookedMode) {
    Rig rig;
    RecordingHostOutput rloginOut;
    RloginCodec rlogin(rloginOut);
    rig.keys.setRloginCodec(&rlogin);
    auto typeXonXoff = [&] {
        rig.keys.character(17);
        rig.keys.character(19);
    };

    typeXonXoff();  // Telnet session: sent
    EXPECT_EQ(wire(rig.out), "\x11\x13");
    rig.out.all.clear();

    // With login_protocol 1 the translator asks the rlogin codec, which is in cooked mode here, so
    // DC1 and DC3 are dropped while 'q' passes.
    rig.entry.login_protocol = 1;
    typeXonXoff();
    rig.keys.character('q');
    EXPECT_EQ(wire(rig.out), "q");
    // After urgent(0x10) the two bytes pass. After urgent(0x20) they are held again, since the
    // output gains nothing from the last typeXonXoff.
    rlogin.urgent(0x10);
    typeXonXoff();
    EXPECT_EQ(wire(rig.out), "q\x11\x13");
    rlogin.urgent(0x20);
    typeXonXoff();
    EXPECT_EQ(wire(rig.out), "q\x11\x13");
}

}  // namespace
