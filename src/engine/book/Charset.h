#pragma once
// The character sets a session can speak with its host: UTF-8 and five single-byte sets. The
// setting lives in the entry's sidecar; an entry without it follows its font's script.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orv::book {

enum class Charset : uint8_t { Utf8, Cp437, Windows1252, Iso8859_1, Iso8859_15, Koi8R };

inline constexpr std::array<Charset, 6> kCharsets = {Charset::Utf8,        Charset::Cp437,
                                                     Charset::Windows1252, Charset::Iso8859_1,
                                                     Charset::Iso8859_15,  Charset::Koi8R};

// The name shown in Terminal Preferences ("OEM/DOS (CP437)").
std::string_view charsetTitle(Charset charset);
// The name used on the command line and in the sidecar ("cp437").
std::string_view charsetKey(Charset charset);
// The character set of a key, in any case; nothing for an unknown one.
std::optional<Charset> charsetFromKey(std::string_view key);

}  // namespace orv::book
