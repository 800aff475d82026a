/*
 * Checks an entry's numbers against one table of named fields. Each row carries a range and
 * get/set functions made from member pointers, all passing values as int64_t. checkEntryNumbers
 * walks the table to build a refusal for a bad port and a correction for each out-of-range field,
 * using the field's fresh-record default. applyCorrections and undoCorrections look rows up again
 * by the correction's field name, so the same names must be used throughout.
 */
#include "book/EntryCheck.h"

#include <type_traits>

#include "book/TerminalRows.h"

namespace orv::book {

namespace {

// Values pass as int64_t so one table covers fields of any integer width; when `valid` is set it
// replaces the min..max test.
struct NumberField {
    const char* name;
    int64_t min, max;
    int64_t (*get)(const SessionEntry&);
    void (*set)(SessionEntry&, int64_t);
    // The rows rule: min..max, or 0 for the default.
    bool (*valid)(int64_t) = nullptr;
};

template <auto Member>
int64_t getField(const SessionEntry& e) {
    return static_cast<int64_t>(e.*Member);
}
template <auto Member>
void setField(SessionEntry& e, int64_t v) {
    // The int64_t value is cast back to the member's own type through the member pointer.
    e.*Member = static_cast<std::remove_reference_t<decltype(e.*Member)>>(v);
}
template <auto Member>
int64_t getFont(const SessionEntry& e) {
    return static_cast<int64_t>(e.font.*Member);
}
template <auto Member>
void setFont(SessionEntry& e, int64_t v) {
    e.font.*Member = static_cast<std::remove_reference_t<decltype(e.font.*Member)>>(v);
}

// Leaves `valid` null, so the plain min..max test applies.
template <auto Member>
constexpr NumberField field(const char* name, int64_t min, int64_t max) {
    return {name, min, max, &getField<Member>, &setField<Member>};
}
template <auto Member>
constexpr NumberField onOff(const char* name) {
    return field<Member>(name, 0, 1);
}
template <auto Member>
constexpr NumberField fontField(const char* name, int64_t min, int64_t max) {
    return {name, min, max, &getFont<Member>, &setFont<Member>};
}

// The largest int16_t value, used as the bound for the delays.
constexpr int64_t kShortMax = 32767;
constexpr int64_t kColorMax = 0xFFFFFF;

// Adapts the rows rule to the table's int64_t signature.
bool validTermHeight(int64_t v) { return isValidTermHeight(static_cast<int>(v)); }

// Every checked number in file order. The port is checked on its own: it refuses, not corrects.
const NumberField kFields[] = {
    field<&SessionEntry::transfer_protocol>("transfer_protocol", 0, 7),
    onOff<&SessionEntry::zmodem_skip_existing>("zmodem_skip_existing"),
    onOff<&SessionEntry::zmodem_crash_recover>("zmodem_crash_recover"),
    onOff<&SessionEntry::ascii_strip_lf>("ascii_strip_lf"),
    onOff<&SessionEntry::keep_backup>("keep_backup"),
    onOff<&SessionEntry::capture_enabled>("capture_enabled"),
    field<&SessionEntry::terminal_type>("terminal_type", 1, 10),
    onOff<&SessionEntry::cr_to_crlf_inbound>("cr_to_crlf_inbound"),
    onOff<&SessionEntry::cr_to_crlf_outbound>("cr_to_crlf_outbound"),
    onOff<&SessionEntry::local_echo>("local_echo"),
    onOff<&SessionEntry::use_firewall>("use_firewall"),
    onOff<&SessionEntry::login_protocol>("login_protocol"),
    onOff<&SessionEntry::strip_high_bit>("strip_high_bit"),
    fontField<&LogFont::height>("font.height", -1000, 1000),
    fontField<&LogFont::width>("font.width", 0, 1000),
    fontField<&LogFont::escapement>("font.escapement", -3600, 3600),
    fontField<&LogFont::orientation>("font.orientation", -3600, 3600),
    fontField<&LogFont::weight>("font.weight", 0, 1000),
    field<&SessionEntry::background_color>("background_color", 0, kColorMax),
    field<&SessionEntry::text_color>("text_color", 0, kColorMax),
    onOff<&SessionEntry::zmodem_segmented>("zmodem_segmented"),
    onOff<&SessionEntry::wide_columns>("wide_columns"),
    onOff<&SessionEntry::autowrap>("autowrap"),
    onOff<&SessionEntry::kermit_8bit_prefix>("kermit_8bit_prefix"),
    field<&SessionEntry::kermit_packet_size>("kermit_packet_size", 65, 9024),
    onOff<&SessionEntry::zmodem_escape_control>("zmodem_escape_control"),
    onOff<&SessionEntry::backspace_is_delete>("backspace_is_delete"),
    field<&SessionEntry::ascii_line_delay>("ascii_line_delay", 0, kShortMax),
    field<&SessionEntry::ascii_char_delay>("ascii_char_delay", 0, kShortMax),
    onOff<&SessionEntry::telnet_binary>("telnet_binary"),
    onOff<&SessionEntry::display_controls>("display_controls"),
    onOff<&SessionEntry::keypad_application>("keypad_application"),
    {"term_height", kMinTerminalRows, kMaxTerminalRows, &getField<&SessionEntry::term_height>,
     &setField<&SessionEntry::term_height>, &validTermHeight},
    field<&SessionEntry::resize_mode>("resize_mode", 0, 2),
    onOff<&SessionEntry::scroll_lock>("scroll_lock"),
};

// The defaults of a fresh record; the font height is the 9-point font of a 96-dpi screen.
int64_t defaultOf(const NumberField& f) {
    // Built fresh on each call; the height matches startupDefaults at 96 dpi: -(96*9)/72 = -12.
    SessionEntry defaults;
    defaults.font.height = -(96 * 9) / 72;
    return f.get(defaults);
}

// Exact-name linear search; an unknown name gives nullptr, which the callers skip.
const NumberField* fieldNamed(std::string_view name) {
    for (const NumberField& f : kFields)
        if (name == f.name) return &f;
    return nullptr;
}

// "work" becomes Entry "work".
std::string quotedName(std::string_view entryName) {
    return "Entry \"" + std::string(entryName) + "\"";
}

}  // namespace

// A port refusal does not stop the field checks, so a result can hold both a refusal and
// corrections.
EntryCheck checkEntryNumbers(const SessionEntry& entry) {
    EntryCheck check;
    // A serial line has no port: whatever the record holds there is never used.
    if ((entry.port < 0 || entry.port > 65535) && transportOf(entry) != Transport::Serial)
        check.refusal = quotedName(textOf(entry.entry_name)) + ": port " +
                        std::to_string(entry.port) + " is outside 0..65535";
    for (const NumberField& f : kFields) {
        const int64_t value = f.get(entry);
        // For term_height the rows rule alone decides, and the range text becomes "0 or min..max".
        const bool ok = f.valid ? f.valid(value) : value >= f.min && value <= f.max;
        if (ok) continue;
        std::string range = std::to_string(f.min) + ".." + std::to_string(f.max);
        if (f.valid) range = "0 or " + range;
        // For example, terminal_type 11 gives {"terminal_type", 11, its default, "1..10"}.
        check.corrections.push_back({f.name, value, defaultOf(f), range});
    }
    return check;
}

void applyCorrections(SessionEntry& entry, const std::vector<EntryCorrection>& corrections) {
    for (const EntryCorrection& c : corrections)
        if (const NumberField* f = fieldNamed(c.field)) f->set(entry, c.used);
}

void undoCorrections(SessionEntry& entry, const std::vector<EntryCorrection>& corrections) {
    for (const EntryCorrection& c : corrections)
        if (const NumberField* f = fieldNamed(c.field); f && f->get(entry) == c.used)
            f->set(entry, c.found);
}

// Each field's range text is stored in the correction, so the message needs no table lookup.
std::string correctionText(std::string_view entryName, const EntryCorrection& c) {
    return quotedName(entryName) + ": " + c.field + " " + std::to_string(c.found) + " is outside " +
           c.range + "; " + std::to_string(c.used) + " is used for this session";
}

}  // namespace orv::book
