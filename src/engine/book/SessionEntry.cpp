/*
 * Converts an entry to and from its fixed-size little-endian file image. forEachEntryField drives
 * a Writer or Reader over each field with its byte offset; integers are split into or rebuilt from
 * bytes, byte arrays are copied, and the font is laid out member by member inside its block. Also
 * derives a record's rows, columns, default and effective character set, and transport.
 */
#include "book/SessionEntry.h"

#include <type_traits>

#include "book/SessionEntryFields.h"
#include "book/TerminalRows.h"

namespace orv::book {

namespace {

// Little-endian codec of one field at a fixed offset of the file image.
struct Writer {
    std::array<uint8_t, kEntryFileSize>& out;

    template <class T>
    requires std::is_integral_v<T>
    void put(std::size_t off, T v) {
        // Switching to unsigned keeps the shifts well defined for negative values; int16_t -2
        // becomes 0xFFFE and is written as FE FF.
        auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out[off + i] = static_cast<uint8_t>(u >> (8 * i));
    }
    template <class T, std::size_t N>
    void put(std::size_t off, const std::array<T, N>& a) {
        // Only byte-wide element types are allowed, so each element fills one byte.
        static_assert(sizeof(T) == 1);
        for (std::size_t i = 0; i < N; ++i) out[off + i] = static_cast<uint8_t>(a[i]);
    }
    // Offsets step by 4 for the first five members and by 1 for the next eight, with face from 28;
    // Reader::get uses the same layout.
    void put(std::size_t off, const LogFont& f) {
        put(off + 0, f.height);
        put(off + 4, f.width);
        put(off + 8, f.escapement);
        put(off + 12, f.orientation);
        put(off + 16, f.weight);
        put(off + 20, f.italic);
        put(off + 21, f.underline);
        put(off + 22, f.strikeout);
        put(off + 23, f.charset);
        put(off + 24, f.out_precision);
        put(off + 25, f.clip_precision);
        put(off + 26, f.quality);
        put(off + 27, f.pitch_and_family);
        put(off + 28, f.face);
    }
    template <class T>
    void operator()(const char*, std::size_t off, const T& field) {
        put(off, field);
    }
};

struct Reader {
    std::span<const uint8_t, kEntryFileSize> in;

    template <class T>
    requires std::is_integral_v<T>
    void get(std::size_t off, T& v) {
        // Rebuilds from the least significant byte, then casts back, so FE FF read into int16_t
        // gives -2.
        std::make_unsigned_t<T> u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<std::make_unsigned_t<T>>(
                u | (static_cast<std::make_unsigned_t<T>>(in[off + i]) << (8 * i)));
        v = static_cast<T>(u);
    }
    template <class T, std::size_t N>
    void get(std::size_t off, std::array<T, N>& a) {
        static_assert(sizeof(T) == 1);
        for (std::size_t i = 0; i < N; ++i) a[i] = static_cast<T>(in[off + i]);
    }
    void get(std::size_t off, LogFont& f) {
        get(off + 0, f.height);
        get(off + 4, f.width);
        get(off + 8, f.escapement);
        get(off + 12, f.orientation);
        get(off + 16, f.weight);
        get(off + 20, f.italic);
        get(off + 21, f.underline);
        get(off + 22, f.strikeout);
        get(off + 23, f.charset);
        get(off + 24, f.out_precision);
        get(off + 25, f.clip_precision);
        get(off + 26, f.quality);
        get(off + 27, f.pitch_and_family);
        get(off + 28, f.face);
    }
    template <class T>
    void operator()(const char*, std::size_t off, T& field) {
        get(off, field);
    }
};

}  // namespace

std::array<uint8_t, kEntryFileSize> serialize(const SessionEntry& e) {
    // Zero-filled first, so any byte no field covers is written as zero.
    std::array<uint8_t, kEntryFileSize> out{};
    forEachEntryField(e, Writer{out});
    return out;
}

SessionEntry deserialize(std::span<const uint8_t, kEntryFileSize> bytes) {
    // Starts from a default record, and each visited field is then overwritten from the bytes.
    SessionEntry e;
    forEachEntryField(e, Reader{bytes});
    return e;
}

int entryRows(const SessionEntry& e) { return terminalRows(e.term_height); }

// Any nonzero wide_columns gives 132.
int entryColumns(const SessionEntry& e) { return e.wide_columns ? 132 : 80; }

Charset defaultCharset(const LogFont& font) {
    constexpr uint8_t kOemCharset = 255;
    // Font charset 255 gives CP437; any other value gives UTF-8.
    return font.charset == kOemCharset ? Charset::Cp437 : Charset::Utf8;
}

Charset entryCharset(const SessionEntry& e) {
    return e.ext.charset.value_or(defaultCharset(e.font));
}

Transport transportOf(const SessionEntry& e) {
    if (e.ext.transport) return *e.ext.transport;
    // A sidecar transport takes precedence; otherwise login_protocol 1 means rlogin and any other
    // value means telnet.
    return e.login_protocol == 1 ? Transport::Rlogin : Transport::Telnet;
}

}  // namespace orv::book
