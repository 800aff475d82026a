/*
 * Translates Qt key events into virtual-key codes and typed bytes for the session's key
 * translator. keyPress sends keyDown for a known code, then character() for each typed byte; the
 * Alt path puts ESC before each one. keyRelease sends keyUp. virtualKey and characters are static,
 * and desktopAction builds its chord from the same code for the session's key map.
 */
#include "gui/terminal/KeyboardHandler.h"

#include "gui/terminal/EntryLook.h"
#include "keyboard/KeyTranslator.h"
#include "session/Session.h"
#include "term/Utf8Text.h"

namespace orv::gui {

namespace {

namespace vk = keyboard::vk;

// Virtual-key codes of the keys the Windows keyboard reports by these numbers.
constexpr int kBack = 8, kTab = 9, kClear = 12, kReturn = 13, kControl = 17, kMenu = 18,
              kPause = 19, kCapital = 20, kEscape = 27, kSpace = 32, kSnapshot = 44, kNumLock = 144,
              kScroll = 145;

// Keys of the numeric keypad (Qt marks them with KeypadModifier).
int keypadKey(int key) {
    // Keypad digits map by offset: keypad 5 gives kNumpad0 + 5.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return vk::kNumpad0 + (key - Qt::Key_0);
    switch (key) {
        case Qt::Key_Asterisk:
            return vk::kMultiply;
        case Qt::Key_Plus:
            return vk::kAdd;
        case Qt::Key_Minus:
            return vk::kSubtract;
        case Qt::Key_Period:
        // Comma as well as period gives the keypad decimal key, whichever one the layout's keypad
        // types.
        case Qt::Key_Comma:
            return vk::kDecimal;
        case Qt::Key_Slash:
            return vk::kDivide;
        default:
            return 0;
    }
}

// Punctuation by the US layout's key positions (either symbol of the key).
int punctuationKey(int key) {
    // Qt reports the symbol typed, not the key, so both symbols of a key map to one code: Shift+;
    // arrives as Key_Colon and still gives 186.
    switch (key) {
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return 186;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return 187;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return 188;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return 189;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return 190;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return 191;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return 192;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return 219;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return 220;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return 221;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return 222;
        // Shifted digits.
        case Qt::Key_ParenRight:
            // Shifted digits come back to their digit key: Shift+1 arrives as Key_Exclam and gives
            // '1', code 49.
            return '0';
        case Qt::Key_Exclam:
            return '1';
        case Qt::Key_At:
            return '2';
        case Qt::Key_NumberSign:
            return '3';
        case Qt::Key_Dollar:
            return '4';
        case Qt::Key_Percent:
            return '5';
        case Qt::Key_AsciiCircum:
            return '6';
        case Qt::Key_Ampersand:
            return '7';
        case Qt::Key_Asterisk:
            return '8';
        case Qt::Key_ParenLeft:
            return '9';
        default:
            return 0;
    }
}

// Keys that type no character: the editing block, the arrows, function and lock keys.
bool typesNothing(int virtualKey) {
    // The ranges cover the editing block and arrows, F1 through Scroll Lock (so Num Lock 144 too),
    // Clear, and 16..20 for Shift, Control, Alt, Pause and Caps Lock.
    return (virtualKey >= vk::kPageUp && virtualKey <= vk::kDelete) ||
           (virtualKey >= vk::kF1 && virtualKey <= kScroll) || virtualKey == kClear ||
           (virtualKey >= 16 && virtualKey <= kCapital);
}

// Control characters typed with Ctrl.
int controlCharacter(int key) {
    // Ctrl with a letter gives 1..26: Ctrl+A gives 1, Ctrl+Z gives 26.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
    switch (key) {
        case Qt::Key_At:
            return 0;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return 27;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return 28;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return 29;
        case Qt::Key_AsciiCircum:
            return 30;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return 31;
        case Qt::Key_Space:
            return ' ';
        default:
            // -1 means no control character, because 0 is a real result (Ctrl+@).
            return -1;
    }
}

bool altOnly(const QKeyEvent& e) {
    const auto m = e.modifiers();
    // Ctrl+Alt is not Alt-only, so such events take the ordinary path.
    return (m & Qt::AltModifier) && !(m & Qt::ControlModifier);
}

}  // namespace

KeyboardHandler::KeyboardHandler(session::Session& session) : session_(session) {}

int KeyboardHandler::virtualKey(const QKeyEvent& e) {
    const int key = e.key();
    // The keypad check comes first, so keypad digits get numpad codes rather than main-digit
    // codes. A keypad key that keypadKey doesn't know falls through to the main mapping.
    if (e.modifiers() & Qt::KeypadModifier) {
        if (const int k = keypadKey(key)) return k;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // 65..90, as the virtual keys
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;  // 48..57
    // Qt's F-key codes are consecutive, so F5 gives kF1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vk::kF1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace:
            return kBack;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return kTab;
        case Qt::Key_Clear:
            return kClear;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kReturn;
        case Qt::Key_Shift:
            return vk::kShift;
        case Qt::Key_Control:
            return kControl;
        case Qt::Key_Alt:
            return kMenu;
        case Qt::Key_Pause:
            return kPause;
        case Qt::Key_CapsLock:
            return kCapital;
        case Qt::Key_Escape:
            return kEscape;
        case Qt::Key_Space:
            return kSpace;
        case Qt::Key_PageUp:
            return vk::kPageUp;
        case Qt::Key_PageDown:
            return vk::kPageDown;
        case Qt::Key_End:
            return vk::kEnd;
        case Qt::Key_Home:
            return vk::kHome;
        case Qt::Key_Left:
            return vk::kLeft;
        case Qt::Key_Up:
            return vk::kUp;
        case Qt::Key_Right:
            return vk::kRight;
        case Qt::Key_Down:
            return vk::kDown;
        case Qt::Key_Print:
            return kSnapshot;
        case Qt::Key_Insert:
            return vk::kInsert;
        case Qt::Key_Delete:
            return vk::kDelete;
        case Qt::Key_NumLock:
            return kNumLock;
        case Qt::Key_ScrollLock:
            return kScroll;
        default:
            return punctuationKey(key);
    }
}

QByteArray KeyboardHandler::characters(const QKeyEvent& e, term::CodePage page, bool utf8) {
    const int key = e.key();
    const bool ctrl = (e.modifiers() & Qt::ControlModifier) && !(e.modifiers() & Qt::AltModifier);
    // These keys are answered before the no-character test and whatever e.text() holds. Backspace
    // gives 8, or 127 with Ctrl. Return and keypad Enter give CR, or LF with Ctrl. Tab and Backtab
    // give a tab, and Escape gives 27.
    switch (key) {
        case Qt::Key_Backspace:
            return QByteArray(1, ctrl ? char(127) : char(8));
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return QByteArray(1, '\t');
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QByteArray(1, ctrl ? '\n' : '\r');
        case Qt::Key_Escape:
            return QByteArray(1, char(27));
        default:
            break;
    }
    // Arrows, function and lock keys type nothing, even when the event carries text.
    if (typesNothing(virtualKey(e))) return {};
    // Ctrl without Alt types only control characters, so Ctrl+1 types nothing.
    if (ctrl) {
        const int c = controlCharacter(key);
        return c < 0 ? QByteArray() : QByteArray(1, static_cast<char>(c));
    }
    QByteArray out;
    for (const char32_t ch : e.text().toUcs4()) {
        if (utf8) {
            std::string bytes;
            term::appendUtf8(bytes, ch);
            out.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
            continue;
        }
        // fromUnicode gives a negative value for a character the page has no byte for, and that
        // character is dropped.
        const int b = term::fromUnicode(ch, page);
        if (b >= 0) out.append(static_cast<char>(b));
    }
    return out;
}

bool KeyboardHandler::overridesShortcut(const QKeyEvent& e) {
    // Shift+F10 counts too; Alt or Ctrl with F10 is left to shortcuts.
    return e.key() == Qt::Key_F10 && !(e.modifiers() & (Qt::AltModifier | Qt::ControlModifier));
}

keyboard::DesktopAction KeyboardHandler::desktopAction(const QKeyEvent& e) const {
    const auto m = e.modifiers();
    const keyboard::KeyChord chord{virtualKey(e), (m & Qt::ShiftModifier) != 0,
                                   (m & Qt::ControlModifier) != 0,
                                   (m & (Qt::AltModifier | Qt::MetaModifier)) != 0};
    return keyboard::desktopAction(chord, session_.keyMap());
}

bool KeyboardHandler::keyPress(QKeyEvent* e) {
    const int k = virtualKey(*e);
    // Alt or Meta pressed alone is handed back unused.
    if (k == kMenu || e->key() == Qt::Key_Meta) return false;
    keyboard::KeyTranslator& keys = session_.keys();
    // Alt combinations left over by the menu mnemonics: ESC and the character (Meta), or
    // nothing. F10 reaches the host as itself.
    if (altOnly(*e) && k != vk::kF10) {
        if (!altSendsEscape_) return false;
        // characters() sees the Alt-free copy, so Alt+x types 'x', and each byte then goes out as
        // ESC and the byte: 27, 120. This path takes the font's code page and never UTF-8.
        QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::AltModifier, e->text());
        const QByteArray typed = characters(plain, codePageOf(session_.entry().font));
        // When nothing is typed, no key-down is sent and the event is handed back unused.
        if (typed.isEmpty()) return false;
        // The key-down goes before the characters, so the translator sees the key first.
        if (k != 0) keys.keyDown(k);
        for (char c : typed) {
            if (beforeCharacter_) beforeCharacter_();
            keys.character(27);
            keys.character(static_cast<uint8_t>(c));
        }
        return true;
    }
    if (k != 0) keys.keyDown(k);
    const book::Charset charset = book::entryCharset(session_.entry());
    const QByteArray typed =
        characters(*e, term::codePageOf(charset), charset == book::Charset::Utf8);
    // Keypad Enter is flagged so the translator can tell it apart from Return.
    const bool keypadEnter = e->key() == Qt::Key_Enter;
    for (char c : typed) {
        if (beforeCharacter_) beforeCharacter_();
        keys.character(static_cast<uint8_t>(c), keypadEnter);
    }
    // The event counts as used when either a key code or characters came out, so an unknown key
    // that typed text still counts.
    return k != 0 || !typed.isEmpty();
}

bool KeyboardHandler::keyRelease(QKeyEvent* e) {
    const int k = virtualKey(*e);
    // These are the events keyPress hands back at once or sends through the Alt path, and no
    // key-up goes out for any of them.
    if (k == kMenu || e->key() == Qt::Key_Meta || (altOnly(*e) && k != vk::kF10)) return false;
    if (k == 0) return false;
    // A held key repeats as presses only; the releases some platforms add between them are not
    // real releases.
    if (e->isAutoRepeat()) return true;
    session_.keys().keyUp(k);
    return true;
}

}  // namespace orv::gui
