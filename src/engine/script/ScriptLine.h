#pragma once
// How a script line is taken apart: ignored lines, the command keyword and the TIMEOUT number.

#include <optional>
#include <string>
#include <string_view>

namespace orv::script {

enum class Command { Exit, Timeout, WaitString, Send, Unknown };

// Empty lines and lines starting with '!' do nothing.
bool isIgnoredLine(std::string_view line);

// The keyword runs up to the first space or tab and is compared without regard to case.
Command commandOf(std::string_view line);

// The number after the keyword, past any white space: an optional sign and at least one digit;
// whatever follows the digits is ignored. Values beyond ±1000000 saturate there.
std::optional<int> timeoutValue(std::string_view line);

// ASCII upper case, byte by byte (the text the host writes is 7-bit while a script runs).
std::string upperCased(std::string_view text);

}  // namespace orv::script
