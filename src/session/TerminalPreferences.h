#pragma once
// The rules of "Terminal Preferences" without widgets: the form it opens on, choosing a terminal
// type, the checks OK makes with their messages, and what OK changes in the record and in a live
// session, in its order.

#include <optional>
#include <string>

#include "book/SessionEntry.h"

namespace orv::term {
class Terminal;
}

namespace orv::session {

inline constexpr const char* kScrollRangeRefused = "Scroll range must be in the range 24-3000";
inline constexpr const char* kScrollRangeLater =
    "Scroll range would take into effect when you restart";
inline constexpr const char* kTermHeightRefused = "Term height must be in range 24 and 99.";
inline constexpr int kMaxScrollRange = 3000;

// Where the dialog opens: the session's state it reads.
struct PrefsContext {
    bool connected = false;
    int currentRows = 24;     // rows of the terminal now
    int scrollback = 1000;    // ring size in use
    bool liveKeypad = false;  // keypad mode of the live session
};

// Everything the dialog shows; the user edits it.
struct PrefsForm {
    int type = 4;  // 1..10
    std::string terminalId;
    bool wideColumns = false;
    std::string termHeight;  // the field's text
    unsigned scrollRange = 1000;
    bool displayControls = false;
    bool localEcho = false;
    bool crInbound = false;
    bool crOutbound = false;
    bool autowrap = true;
    bool backspaceIsDelete = true;
    bool scrollLock = false;
    bool keypadApplication = false;
    bool stripHighBit = false;
    int resizeMode = 0;  // 0 None, 1 Term, 2 Font
    // "Character set": shown as the entry uses it; stored only when chosen anew, so that an entry
    // following its font's script keeps doing so.
    book::Charset charset = book::Charset::Utf8;
    book::Charset charsetAtOpening = book::Charset::Utf8;
    bool operator==(const PrefsForm&) const = default;
};

// What OK did beyond the record, for the caller to carry out.
struct PrefsOutcome {
    bool resetTerm = false;            // post Reset Term (the type changed in a live session)
    bool colorAllowed = true;          // state of the "Color" menu item in a live session
    std::optional<int> scrollSetting;  // write to "scroll"
    std::optional<int> newRows;        // the terminal was set to this many rows
    std::string message;               // to show (the scroll range takes effect at restart)
};

class TerminalPreferences {
  public:
    // Opening: an empty terminal_id becomes the type's default ID and a term_height of 0 the
    // current rows, in the record; the form shows the record and the context.
    static PrefsForm open(book::SessionEntry& record, const PrefsContext& context);
    // A terminal chosen in the list: it becomes the type, its default ID replaces the ID field.
    static void chooseType(PrefsForm& form, int type);
    // "Color.." is available for every type except the colour emulations.
    static bool colorButtonEnabled(int type) { return type != 2 && type != 9; }
    // Reads the Scroll Range field: the number, or nothing when the text is not an unsigned number.
    static std::optional<unsigned> parseScrollRange(const std::string& text);
    // The Terminal Height field as a number, or nothing when it is not one.
    static std::optional<long> parseNumber(const std::string& text);

    // The checks of OK: the message of the first refusal, or nothing. A refused OK changes nothing.
    static std::optional<std::string> refusal(const PrefsForm& form, const PrefsContext& context);
    // OK, after refusal() found nothing: stores the form in the record and, when connected, applies
    // width, autowrap, rows and keypad mode to the terminal at once.
    static PrefsOutcome apply(const PrefsForm& form, const PrefsContext& context,
                              book::SessionEntry& record, term::Terminal* live);
};

}  // namespace orv::session
