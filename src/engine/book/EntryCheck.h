#pragma once
// The ranges of the numbers in an entry record. A record read from a file is untrusted: a port
// beyond 65535 would wrap, a terminal type outside 1..10 would run with no emulation. The check
// says what a session may use; it never changes the file.
//
// Ranges: port 0..65535 (0: the protocol's service port; outside it the connection is refused);
// terminal_type 1..10; transfer_protocol 0..7; login_protocol 0..1; term_height 0 or 24..99;
// resize_mode 0..2; kermit_packet_size 65..9024; ascii_line_delay and ascii_char_delay 0 or more;
// the on/off options 0..1; the colours 0..0xFFFFFF; the font's height -1000..1000, width and
// weight 0..1000, escapement and orientation -3600..3600. The reserved fields, max_errors (every
// value is a count), default_colors (any nonzero value is on) and the font's byte-wide flags and
// classes take every value of their type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/SessionEntry.h"

namespace orv::book {

// A number outside its range, and the value (the field's default) used instead for the session.
struct EntryCorrection {
    std::string field;  // the field's name in the record, e.g. "terminal_type"
    int64_t found = 0;
    int64_t used = 0;
    std::string range;  // the valid values, e.g. "1..10" or "0 or 24..99"

    bool operator==(const EntryCorrection&) const = default;
};

struct EntryCheck {
    // Set when the entry must not connect at all (its port is outside 0..65535): the reason,
    // naming the entry and the field.
    std::optional<std::string> refusal;
    std::vector<EntryCorrection> corrections;
};

EntryCheck checkEntryNumbers(const SessionEntry& entry);

// Puts every correction's `used` value into the entry.
void applyCorrections(SessionEntry& entry, const std::vector<EntryCorrection>& corrections);

// Gives every corrected field that still holds its `used` value back its `found` value, so that
// saving the entry leaves those bytes of its file as they were; a field the user has changed
// since keeps the new value.
void undoCorrections(SessionEntry& entry, const std::vector<EntryCorrection>& corrections);

// "Entry "work": terminal_type 11 is outside 1..10; 4 is used for this session"
std::string correctionText(std::string_view entryName, const EntryCorrection& correction);

}  // namespace orv::book
