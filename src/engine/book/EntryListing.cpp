/*
 * Turns an entry into "name = value" text. formatEntry hands a Lister to forEachEntryField, which
 * calls it with each field's name, offset and value; overload resolution on the field's type
 * chooses the format. formatExtensions adds the effective character set and carrier, plus the
 * carrier's own settings for SSH and serial entries.
 */
#include "book/EntryListing.h"

#include <cstdio>
#include <type_traits>

#include "book/SessionEntryFields.h"

namespace orv::book {

namespace {

// Tab (9) becomes "\x09" and "a\b" becomes "a\\b"; bytes are tested unsigned so high bytes are
// escaped and never taken as negative.
std::string escapedText(std::string_view text) {
    std::string out;
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\\') {
            out += "\\\\";
        } else if (b < 32 || b > 126) {
            char hex[5];
            // Five bytes hold "\x", two hex digits and the NUL.
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

template <std::size_t N>
std::string byteList(const std::array<uint8_t, N>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ' ';
        out += std::to_string(bytes[i]);
    }
    return out;
}

std::string colour(uint32_t value) {
    char text[11];
    // Eleven bytes hold "0x", eight digits and the NUL; 0xFFFFFF prints as 0x00ffffff.
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Byte-wide members go through std::to_string after promotion, so they print as numbers, not
// characters.
std::string fontText(const LogFont& f) {
    return "height=" + std::to_string(f.height) + " width=" + std::to_string(f.width) +
           " escapement=" + std::to_string(f.escapement) +
           " orientation=" + std::to_string(f.orientation) + " weight=" + std::to_string(f.weight) +
           " italic=" + std::to_string(f.italic) + " underline=" + std::to_string(f.underline) +
           " strikeout=" + std::to_string(f.strikeout) + " charset=" + std::to_string(f.charset) +
           " out_precision=" + std::to_string(f.out_precision) +
           " clip_precision=" + std::to_string(f.clip_precision) +
           " quality=" + std::to_string(f.quality) +
           " pitch_and_family=" + std::to_string(f.pitch_and_family) +
           " face=" + escapedText(textOf(f.face));
}

// Writes into the caller's string through a reference, so a copy passed to forEachEntryField still
// fills formatEntry's `out`.
struct Lister {
    std::string& out;

    static std::string value(int16_t v) { return std::to_string(v); }
    static std::string value(uint16_t v) { return std::to_string(v); }
    static std::string value(int32_t v) { return std::to_string(v); }
    static std::string value(uint32_t v) {
        return colour(v);
    }  // the only unsigned 32-bit fields are colours
    template <std::size_t N>
    static std::string value(const std::array<char, N>& text) {
        return escapedText(textOf(text));
    }
    template <std::size_t N>
    static std::string value(const std::array<uint8_t, N>& bytes) {
        return byteList(bytes);
    }
    static std::string value(const LogFont& f) { return fontText(f); }

    // The field's offset is ignored; only the name and value are printed.
    template <class T>
    void operator()(const char* name, std::size_t, const T& field) {
        out += name;
        out += " = ";
        out += value(field);
        out += '\n';
    }
};

}  // namespace

std::string formatEntry(const SessionEntry& entry) {
    std::string out;
    forEachEntryField(entry, Lister{out});
    return out;
}

std::string formatExtensions(const SessionEntry& entry) {
    std::string out;
    const auto line = [&out](std::string_view name, std::string_view value) {
        out.append(name).append(" = ").append(value).append("\n");
    };
    // The effective set: from the sidecar when present, otherwise from the font.
    line("charset", charsetKey(entryCharset(entry)));
    const Transport transport = transportOf(entry);
    line("transport", transportKey(transport));
    const EntryExtensions& ext = entry.ext;
    // Telnet and rlogin entries get only the charset and transport lines.
    if (transport == Transport::Ssh) {
        line("ssh_user", escapedText(ext.ssh.user));
        line("ssh_identity", escapedText(ext.ssh.identity));
    } else if (transport == Transport::Serial) {
        line("serial_device", escapedText(ext.serial.device));
        line("serial_speed", std::to_string(ext.serial.speed));
        line("serial_framing", framingText(ext.serial));
        line("serial_flow", flowKey(ext.serial.flow));
    }
    return out;
}

}  // namespace orv::book
