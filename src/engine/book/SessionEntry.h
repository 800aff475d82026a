#pragma once
// The per-host settings record and its exact 2442-byte file image.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "book/Charset.h"
#include "book/Transport.h"

namespace orv::book {

inline constexpr std::size_t kEntryFileSize = 2442;

// Windows LOGFONTA, kept byte for byte in the entry file (60 bytes).
struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeout = 0;
    uint8_t charset = 1;  // DEFAULT_CHARSET; 255 = OEM (CP437)
    uint8_t out_precision = 0;
    uint8_t clip_precision = 0;
    uint8_t quality = 0;
    uint8_t pitch_and_family = 1;  // FIXED_PITCH
    std::array<char, 32> face{};   // NUL-terminated
    bool operator==(const LogFont&) const = default;
};

// Settings the record has no field for. They live in the entry's sidecar file (NAME.ini beside
// NAME.tel), never in the record's image; an unset value follows its default rule.
struct EntryExtensions {
    std::optional<Charset> charset;  // unset: the font's script decides (entryCharset)
    // Ssh or Serial; unset: login_protocol decides between Telnet and Rlogin (transportOf).
    std::optional<Transport> transport;
    SshSettings ssh;
    SerialSettings serial;
    bool operator==(const EntryExtensions&) const = default;
};

// Field names and widths follow the file layout; text fields are NUL-terminated byte arrays
// whose bytes after the terminator are carried as they are.
struct SessionEntry {
    std::array<char, 88> host_address{};
    std::array<char, 64> entry_name{};
    int16_t reserved_152 = 0;
    int16_t reserved_154 = 0;
    int16_t reserved_156 = 0;
    int16_t reserved_158 = 0;
    int16_t reserved_160 = 7;
    int16_t reserved_162 = 1;
    int16_t reserved_164 = 4;
    int16_t transfer_protocol = 2;
    int16_t zmodem_skip_existing = 0;
    int16_t zmodem_crash_recover = 0;
    int16_t reserved_172 = 60;
    int16_t reserved_174 = 5;
    int16_t ascii_strip_lf = 1;
    std::array<uint8_t, 2> ascii_start_char{'^', 'M'};
    std::array<uint8_t, 2> ascii_end_char{0, 0};
    int16_t keep_backup = 0;
    int16_t capture_enabled = 0;
    std::array<uint8_t, 2> reserved_186{};
    int16_t reserved_188 = 1;
    int16_t terminal_type = 4;
    int16_t reserved_192 = 3;
    int16_t cr_to_crlf_inbound = 0;
    int16_t cr_to_crlf_outbound = 0;
    int16_t local_echo = 0;
    std::array<uint8_t, 2> reserved_200{};
    std::array<char, 1028> download_dir{};
    std::array<char, 1028> capture_dir{};
    int32_t use_firewall = 0;
    std::array<char, 32> rlogin_user{};
    int32_t login_protocol = 0;  // 0 Telnet, 1 Rlogin
    int32_t strip_high_bit = 0;
    std::array<uint8_t, 16> reserved_2302{};
    LogFont font{};
    int16_t default_colors = 1;
    uint32_t background_color = 0;  // COLORREF 0x00BBGGRR
    uint32_t text_color = 0;
    int16_t zmodem_segmented = 0;
    int16_t wide_columns = 0;  // 0 = 80, 1 = 132
    int16_t autowrap = 1;
    int16_t kermit_8bit_prefix = 0;
    int16_t kermit_packet_size = 1024;
    uint16_t max_errors = 0;
    int16_t zmodem_escape_control = 1;
    int16_t backspace_is_delete = 1;
    int16_t ascii_line_delay = 0;
    int16_t ascii_char_delay = 0;
    int16_t telnet_binary = 0;
    std::array<char, 16> terminal_id{'v', 't', '1', '0', '0'};
    int32_t port = 0;
    int16_t display_controls = 0;
    int16_t keypad_application = 0;
    int16_t term_height = 24;
    int16_t resize_mode = 0;  // 0 None, 1 Term, 2 Font
    int32_t scroll_lock = 0;

    // Not part of the file image: carried beside it in the sidecar.
    EntryExtensions ext{};

    bool operator==(const SessionEntry&) const = default;
};

// Text field helpers: the text up to the first NUL, and a bounded copy that NUL-fills the rest.
template <std::size_t N>
std::string_view textOf(const std::array<char, N>& field) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return {field.data(), n};
}
template <std::size_t N>
void setText(std::array<char, N>& field, std::string_view text) {
    field.fill('\0');
    for (std::size_t i = 0; i < text.size() && i + 1 < N; ++i) field[i] = text[i];
}

// Exact file image, little-endian, field by field.
std::array<uint8_t, kEntryFileSize> serialize(const SessionEntry& e);
SessionEntry deserialize(std::span<const uint8_t, kEntryFileSize> bytes);

// The character set an entry without that setting uses: CP437 when its font script is OEM/DOS,
// UTF-8 otherwise.
Charset defaultCharset(const LogFont& font);
// The entry's character set: its own setting, else the default for its font.
Charset entryCharset(const SessionEntry& e);

// How the entry reaches its host: the sidecar's carrier, else Telnet or Rlogin by login_protocol.
Transport transportOf(const SessionEntry& e);

// Rows of the terminal (terminalRows() of term_height) and columns (80 or 132).
int entryRows(const SessionEntry& e);
int entryColumns(const SessionEntry& e);

}  // namespace orv::book
