/*
 * Splits a script line into the parts the run acts on: whether it is skipped, which of four
 * keywords starts it, and the number after TIMEOUT. Keywords are compared through upperCased, so
 * their case never matters.
 */
#include "script/ScriptLine.h"

#include <algorithm>

namespace orv::script {

namespace {
bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

bool isIgnoredLine(std::string_view line) { return line.empty() || line.front() == '!'; }

Command commandOf(std::string_view line) {
    // With no space or tab in the line, find_first_of gives npos and substr keeps the whole line,
    // so a lone "exit" is EXIT; a line starting with a space gives an empty keyword and Unknown.
    const std::string keyword = upperCased(line.substr(0, line.find_first_of(" \t")));
    if (keyword == "EXIT") return Command::Exit;
    if (keyword == "TIMEOUT") return Command::Timeout;
    if (keyword == "WAITSTRING") return Command::WaitString;
    if (keyword == "SEND") return Command::Send;
    return Command::Unknown;
}

std::optional<int> timeoutValue(std::string_view line) {
    constexpr long long kLimit = 1000000;
    std::size_t i = 0;
    while (i < line.size() && isWhite(line[i])) ++i;   // before the keyword
    while (i < line.size() && !isWhite(line[i])) ++i;  // the keyword
    while (i < line.size() && isWhite(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    // No digit after the optional sign means no value, as for "TIMEOUT" or "TIMEOUT -x".
    if (i >= line.size() || line[i] < '0' || line[i] > '9') return std::nullopt;
    long long value = 0;
    // Clamping at every digit keeps value from overflowing, so "TIMEOUT 99999999" gives 1000000.
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        value = std::min(kLimit, value * 10 + (line[i] - '0'));
    return static_cast<int>(negative ? -value : value);
}

std::string upperCased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace orv::script
