#include "keyboard/KeyTranslator.h"

#include "net/RloginCodec.h"

namespace orv::keyboard {

namespace {

constexpr char kBs = 8, kCr = 13, kLf = 10, kEsc = 27, kDel = 127;
constexpr char kXon = 17, kXoff = 19;

bool inRange(int k, int lo, int hi) { return k >= lo && k <= hi; }
bool isArrow(int k) { return inRange(k, vk::kLeft, vk::kDown); }
bool isMappedKey(int k) { return inRange(k, 33, 47) || inRange(k, 96, 145); }

// 8-bit controls: a leading ESC [ becomes CSI (155), a leading ESC O becomes SS3 (143).
std::string toEightBit(std::string_view s) {
    if (s.size() >= 2 && s[0] == kEsc && s[1] == '[')
        return std::string(1, char(155)) += s.substr(2);
    if (s.size() >= 2 && s[0] == kEsc && s[1] == 'O')
        return std::string(1, char(143)) += s.substr(2);
    return std::string(s);
}

}  // namespace

KeyTranslator::KeyTranslator(const KeyMap& map, const term::TerminalModes& modes,
                             const book::SessionEntry& entry, TypedSender& sender)
    : map_(map), modes_(modes), entry_(entry), sender_(sender) {}

void KeyTranslator::keyDown(int virtualKey) {
    if (modes_.autoRepeat) mappedKeyDown(virtualKey);
    lastKey_ = virtualKey;
    if (virtualKey == vk::kShift) shift_ = true;
}

void KeyTranslator::keyUp(int virtualKey) {
    if (!modes_.autoRepeat) mappedKeyDown(virtualKey);
    lastKey_ = virtualKey;
    if (virtualKey == vk::kShift) shift_ = false;
}

void KeyTranslator::character(uint8_t ch, bool keypadEnter) {
    if (modes_.keypadApplication) {
        if (isMappedKey(lastKey_)) return;  // the mapped key already sent its string
        if (ch == kCr && keypadEnter) {
            const std::string_view s =
                map_.slot(KeyMap::Plane::Unshifted, KeyMap::kKeypadEnterSlot);
            if (!s.empty()) sendKeyString(s);
            return;
        }
    } else if (isArrow(lastKey_)) {
        return;
    }
    const char c = static_cast<char>(ch);
    sendKeyString(std::string_view(&c, 1));
}

std::string KeyTranslator::lookUp(int k) const {
    using Plane = KeyMap::Plane;
    std::string s;
    if (inRange(k, 33, 45)) {
        // A string the user put in the shifted plane for Shift with one of these keys is
        // theirs; the shipped maps leave those slots empty.
        if (shift_) s = map_.slot(Plane::Shifted, k - 33);
        if (s.empty()) s = map_.slot(Plane::Unshifted, k - 33);
        if (isArrow(k) && modes_.cursorKeysApplication && s.size() >= 2 && s[1] == '[') s[1] = 'O';
    } else if (k == vk::kDelete) {
        s = std::string(1, kDel);
    } else if (inRange(k, 96, 111)) {
        if (modes_.keypadApplication) s = map_.slot(Plane::Unshifted, k - 81);
    } else if (inRange(k, 112, 123)) {
        s = map_.slot(shift_ ? Plane::Shifted : Plane::Unshifted, k - 81);
    } else if (inRange(k, 124, 145)) {
        // Counted from the start of the unshifted plane, these fall in the shifted plane's
        // slots 0..21, which the editor never defines.
        s = map_.linearSlot(k - 81);
    }
    if (entry_.backspace_is_delete && !s.empty() && s[0] == kBs) s[0] = kDel;
    return s;
}

void KeyTranslator::mappedKeyDown(int virtualKey) {
    const std::string s = lookUp(virtualKey);
    if (!s.empty()) sendKeyString(s);
}

bool KeyTranslator::rloginCooked() const {
    if (entry_.login_protocol != 1) return false;
    return rlogin_ == nullptr || !rlogin_->rawMode();
}

void KeyTranslator::sendKeyString(std::string_view in) {
    if (!sender_.connected() || in.empty()) return;
    if (in[0] == kEsc && !entry_.local_echo) {
        // Escape sequences without local echo: plain send, no echo, no CR conversion.
        sender_.host().sendToHost(modes_.eightBitControls ? toEightBit(in) : std::string(in));
        return;
    }
    std::string s(in);
    if (s[0] == kCr && modes_.newlineMode) s = {kCr, kLf};
    if (entry_.backspace_is_delete && (s[0] == kBs || s[0] == kDel)) {
        const char other = s[0] == kBs ? kDel : kBs;
        sender_.sendTyped(std::string_view(&other, 1));
        return;
    }
    if (modes_.eightBitControls) s = toEightBit(s);
    if ((s[0] == kXon || s[0] == kXoff) && rloginCooked()) return;
    sender_.sendTyped(s);
}

}  // namespace orv::keyboard
