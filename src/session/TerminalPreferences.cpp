/*
 * Maps between a session record and the Terminal Preferences form. open() fills in missing
 * defaults in the record and builds the form from the record and the session context. The form is
 * edited directly and through chooseType. refusal() must find nothing before apply() is called.
 * apply() then writes the form into the record and, for a connected session, into the live
 * terminal. It returns the follow-up work the caller must do, such as a terminal reset, a new
 * scroll setting or a message to show.
 */
#include "session/TerminalPreferences.h"

#include <cctype>
#include <climits>

#include "book/TerminalRows.h"
#include "book/TerminalTypes.h"
#include "prefs/ColorChoice.h"
#include "term/Terminal.h"

namespace orv::session {

namespace {

// Trims whitespace at both ends as std::isspace sees it; the cast to unsigned char keeps bytes
// above 127 valid arguments.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

PrefsForm TerminalPreferences::open(book::SessionEntry& record, const PrefsContext& context) {
    // These two defaults are written into the record itself, not only into the form, so the record
    // stays changed even if the dialog is cancelled.
    if (book::textOf(record.terminal_id).empty())
        book::setText(record.terminal_id, book::defaultTerminalId(record.terminal_type));
    if (record.term_height == 0) record.term_height = static_cast<int16_t>(context.currentRows);
    PrefsForm f;
    // A stored type outside 1..10 is shown as type 4, and a resize mode outside 0..2 as 0.
    f.type = record.terminal_type >= 1 && record.terminal_type <= 10 ? record.terminal_type : 4;
    f.terminalId = std::string(book::textOf(record.terminal_id));
    f.wideColumns = record.wide_columns != 0;
    f.termHeight = std::to_string(record.term_height);
    f.scrollRange = static_cast<unsigned>(context.scrollback);
    f.displayControls = record.display_controls != 0;
    f.localEcho = record.local_echo != 0;
    f.crInbound = record.cr_to_crlf_inbound != 0;
    f.crOutbound = record.cr_to_crlf_outbound != 0;
    f.autowrap = record.autowrap != 0;
    f.backspaceIsDelete = record.backspace_is_delete != 0;
    f.scrollLock = record.scroll_lock != 0;
    // While connected, the form shows the keypad mode the session is using now rather than the
    // stored one.
    f.keypadApplication = context.connected ? context.liveKeypad : record.keypad_application != 0;
    f.stripHighBit = record.strip_high_bit != 0;
    f.resizeMode = record.resize_mode >= 0 && record.resize_mode <= 2 ? record.resize_mode : 0;
    // Both fields start equal, so apply() can tell whether the user picked a character set.
    f.charset = f.charsetAtOpening = book::entryCharset(record);
    return f;
}

void TerminalPreferences::chooseType(PrefsForm& form, int type) {
    // A type outside 1..10 leaves the form as it was.
    if (type < 1 || type > 10) return;
    form.type = type;
    form.terminalId = book::defaultTerminalId(type);
}

// No sign is accepted. The check after each digit stops any overflow: " 2000 " gives 2000, and
// "4294967296" gives nothing.
std::optional<unsigned> TerminalPreferences::parseScrollRange(const std::string& text) {
    const std::string_view t = trimmed(text);
    if (t.empty()) return std::nullopt;
    unsigned long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > UINT_MAX) return std::nullopt;
    }
    return static_cast<unsigned>(v);
}

std::optional<long> TerminalPreferences::parseNumber(const std::string& text) {
    std::string_view t = trimmed(text);
    bool negative = false;
    // At most one leading sign is taken; "+" alone or "--3" gives nothing.
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        // The magnitude is bounded by INT_MAX at each digit, so the result always fits an int,
        // whatever the width of long.
        if (v > INT_MAX) return std::nullopt;
    }
    return static_cast<long>(negative ? -v : v);
}

std::optional<std::string> TerminalPreferences::refusal(const PrefsForm& form,
                                                        const PrefsContext& context) {
    // The scroll range must lie between the current rows and kMaxScrollRange; with 30 rows now, 25
    // is refused.
    if (form.scrollRange > static_cast<unsigned>(kMaxScrollRange) ||
        form.scrollRange < static_cast<unsigned>(context.currentRows))
        return kScrollRangeRefused;
    // The height is checked only when the field parses. Text that is not a number passes here, and
    // apply() then leaves term_height unchanged.
    if (const auto height = parseNumber(form.termHeight);
        height && (*height < book::kMinTerminalRows || *height > book::kMaxTerminalRows))
        return kTermHeightRefused;
    return std::nullopt;
}

PrefsOutcome TerminalPreferences::apply(const PrefsForm& form, const PrefsContext& context,
                                        book::SessionEntry& record, term::Terminal* live) {
    PrefsOutcome out;
    // A terminal pointer passed while disconnected is ignored, so none of the live changes below
    // happen.
    if (!context.connected) live = nullptr;
    // Width and autowrap at once; a new type resets the terminal.
    if (live) {
        live->setColumns(form.wideColumns ? 132 : 80);
        live->modes().autowrap = form.autowrap;
        // This compares against the stored type before it is overwritten below; moving the
        // assignment above this line would stop any reset from being reported.
        out.resetTerm = form.type != record.terminal_type;
    }
    // The colour emulations draw on palette black and light grey with the default attribute.
    out.colorAllowed = !book::isColorType(form.type);
    if (book::isColorType(form.type)) {
        record.default_colors = 0;
        record.background_color = prefs::kPalette[0];
        record.text_color = prefs::kPalette[7];
        // The live screen's current attribute is set to the fixed value 0x70.
        if (live) live->screen().currentAttr = 0x70;
    }
    record.terminal_type = static_cast<int16_t>(form.type);
    record.cr_to_crlf_inbound = form.crInbound ? 1 : 0;
    record.cr_to_crlf_outbound = form.crOutbound ? 1 : 0;
    record.local_echo = form.localEcho ? 1 : 0;
    record.wide_columns = form.wideColumns ? 1 : 0;
    record.autowrap = form.autowrap ? 1 : 0;
    record.resize_mode = static_cast<int16_t>(form.resizeMode);

    // The new range is always returned for saving, but the message is set only when it differs
    // from the ring size in use.
    if (form.scrollRange != static_cast<unsigned>(context.scrollback))
        out.message = kScrollRangeLater;
    out.scrollSetting = static_cast<int>(form.scrollRange);

    // Only the first 15 characters of the ID are stored.
    book::setText(record.terminal_id, form.terminalId.substr(0, 15));
    record.backspace_is_delete = form.backspaceIsDelete ? 1 : 0;
    record.scroll_lock = form.scrollLock ? 1 : 0;
    record.display_controls = form.displayControls ? 1 : 0;

    // The height is stored only when it parses and differs from the record. Rows are reported to
    // the caller only when a live terminal was resized.
    if (const auto height = parseNumber(form.termHeight); height && *height != record.term_height) {
        record.term_height = static_cast<int16_t>(*height);
        if (live) {
            live->setTerminalHeight(static_cast<int>(*height));
            out.newRows = static_cast<int>(*height);
        }
    }

    record.keypad_application = form.keypadApplication ? 1 : 0;
    if (live) live->setKeypadApplication(form.keypadApplication);
    record.strip_high_bit = form.stripHighBit ? 1 : 0;
    // The character set is written only when it was changed in the dialog, so an unchanged form
    // leaves record.ext.charset as it was.
    if (form.charset != form.charsetAtOpening) {
        record.ext.charset = form.charset;
        if (live) live->applyCharset();
    }
    return out;
}

}  // namespace orv::session
