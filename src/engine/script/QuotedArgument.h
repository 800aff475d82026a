#pragma once
// The quoted text of a WAITSTRING or SEND line, and the variables of a SEND text.
//
// The keyword's first space must be followed by a double quote, and the line's last character must
// be the closing double quote (a double quote inside the text is an ordinary character). A caret
// introduces an escape:
//   ^A..^Z, ^@, ^[, ^\, ^], ^_   the character's code minus 64 (^M is CR, ^[ is ESC, ^@ is NUL)
//   ^a..^z                       the character's code minus 64 (a printable character: ^a is '!')
//   ^^                           a caret
// A caret before any other character stands for itself and the character after it is read as usual
// (so ^" before the end is a caret followed by the closing quote).

#include <optional>
#include <string>
#include <string_view>

namespace orv::script {

// The decoded text, or nothing when the opening or the closing quote is missing.
std::optional<std::string> decodeQuotedArgument(std::string_view line);

struct ScriptVariables {
    std::string_view password;  // $PASS
    std::string_view site;      // $SITE: the destination host, not the firewall
    int port = 0;               // $PORT: 0 stands for 23
};

constexpr std::string_view kPasswordVariable = "$PASS";

bool needsPassword(std::string_view text);

// Replaces the first "$PASS", "$SITE" and "$PORT" of the text (case-sensitive). Only the text's own
// characters are searched, never an inserted value, so a password that contains "$SITE" is sent as
// typed. The result is never cut: a long password keeps the text that follows it.
std::string substituteVariables(std::string_view text, const ScriptVariables& values);

}  // namespace orv::script
