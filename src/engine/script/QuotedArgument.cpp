/*
 * Decodes the quoted argument of a script line, with caret escapes, and substitutes the first
 * $PASS, $SITE and $PORT of a text, searching only the original text.
 */
#include "script/QuotedArgument.h"

#include <algorithm>
#include <array>
#include <vector>

namespace orv::script {

namespace {

// The character a caret escape stands for, or nothing when the caret is an ordinary character.
std::optional<char> caretEscape(char c) {
    if (c == '^') return '^';
    // '@'..'_' map to 0..31 and 'a'..'z' to 33..58, so ^M gives 13 and ^a gives '!'.
    if ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z')) return static_cast<char>(c - 64);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> decodeQuotedArgument(std::string_view line) {
    const std::size_t space = line.find(' ');
    // A line with no space, with a space as its last character, or with no double quote right
    // after the first space has no argument.
    if (space == std::string_view::npos || space + 1 >= line.size() || line[space + 1] != '"')
        return std::nullopt;

    std::string text;
    bool lastWasQuote = false;  // the last decoded character came from a plain double quote
    for (std::size_t i = space + 2; i < line.size(); ++i) {
        if (line[i] == '^' && i + 1 < line.size()) {
            if (auto escaped = caretEscape(line[i + 1])) {
                text.push_back(*escaped);
                lastWasQuote = false;
                ++i;
                continue;
            }
        }
        text.push_back(line[i]);
        lastWasQuote = line[i] == '"';
    }
    // The final character must be a plain quote, which pop_back removes: SEND "ab" gives ab, while
    // SEND "ab with no closing quote gives no result.
    if (!lastWasQuote) return std::nullopt;
    text.pop_back();
    return text;
}

bool needsPassword(std::string_view text) {
    return text.find(kPasswordVariable) != std::string_view::npos;
}

std::string substituteVariables(std::string_view text, const ScriptVariables& values) {
    // Port 0 is sent as 23.
    const std::string port = std::to_string(values.port == 0 ? 23 : values.port);
    struct Replacement {
        std::string_view name;
        std::string_view value;
        std::size_t at;
    };
    // The variables begin with '$' and hold no other, so their first occurrences never overlap.
    std::vector<Replacement> found;
    for (auto [name, value] : std::array<std::pair<std::string_view, std::string_view>, 3>{
             {{"$PASS", values.password}, {"$SITE", values.site}, {"$PORT", port}}}) {
        // Only the first match of each name is found; later repeats stay in the text unchanged.
        const std::size_t at = text.find(name);
        if (at != std::string_view::npos) found.push_back({name, value, at});
    }
    // Sorting by position lets one left-to-right pass copy the text between the matches and insert
    // each value once.
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.at < b.at; });

    std::string out;
    std::size_t from = 0;
    for (const auto& r : found) {
        out.append(text.substr(from, r.at - from));
        out.append(r.value);
        from = r.at + r.name.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace orv::script
