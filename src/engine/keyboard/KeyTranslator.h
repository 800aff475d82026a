#pragma once
// Turns key events into bytes for the host: mapped keys through the live key map, characters as
// themselves, and a last step that adapts every key string to the session's modes.

#include <cstdint>
#include <string>
#include <string_view>

#include "book/SessionEntry.h"
#include "keyboard/KeyMap.h"
#include "keyboard/TypedSender.h"
#include "term/Terminal.h"

namespace orv::net {
class RloginCodec;
}

namespace orv::keyboard {

// Windows virtual-key codes the translation knows by number.
namespace vk {
inline constexpr int kShift = 16;
inline constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
inline constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
inline constexpr int kInsert = 45, kDelete = 46;
inline constexpr int kNumpad0 = 96, kMultiply = 106, kAdd = 107, kSubtract = 109, kDecimal = 110,
                     kDivide = 111;
inline constexpr int kF1 = 112, kF10 = 121, kF12 = 123;
}  // namespace vk

class KeyTranslator {
  public:
    // All references must outlive the translator. The map is the live map of the current
    // terminal type; modes are the terminal's (new-line, cursor-key and keypad application,
    // 8-bit controls, auto-repeat); the entry gives backspace_is_delete, local_echo and
    // login_protocol. Bytes leave through the sender (typed) or its host output (plain send).
    KeyTranslator(const KeyMap& map, const term::TerminalModes& modes,
                  const book::SessionEntry& entry, TypedSender& sender);

    // The Rlogin codec whose raw-mode flag decides whether DC1/DC3 may be sent on an Rlogin
    // session; without one an Rlogin session counts as cooked (DC1/DC3 held back).
    void setRloginCodec(const net::RloginCodec* codec) { rlogin_ = codec; }

    // Key events. A mapped key acts when pressed under auto-repeat mode, when released
    // otherwise. Both remember the key as the last key; Shift sets and clears the shift state.
    void keyDown(int virtualKey);
    void keyUp(int virtualKey);
    // A character the keyboard produced for the last key; keypadEnter is set for the CR of the
    // keypad's Enter key (the extended-key bit).
    void character(uint8_t ch, bool keypadEnter = false);

    // The lookup of a mapped key; a non-empty result goes to sendKeyString.
    void mappedKeyDown(int virtualKey);
    // The string a mapped key would send, before sendKeyString (empty: nothing).
    std::string lookUp(int virtualKey) const;
    // The last translation step.
    void sendKeyString(std::string_view s);

    bool shiftDown() const { return shift_; }
    int lastKey() const { return lastKey_; }

  private:
    bool rloginCooked() const;

    const KeyMap& map_;
    const term::TerminalModes& modes_;
    const book::SessionEntry& entry_;
    TypedSender& sender_;
    const net::RloginCodec* rlogin_ = nullptr;
    bool shift_ = false;
    int lastKey_ = 0;
};

}  // namespace orv::keyboard
