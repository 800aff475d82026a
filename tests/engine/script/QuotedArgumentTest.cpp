#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "script/QuotedArgument.h"

using namespace orv::script;

TEST(QuotedArgument, DecodesCaretEscapesAndRefusesMissingQuotes) {
    struct Case {
        const char* line;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"SEND \"user^M\"", "user\r"},
        {"SEND \"^[[0m^^\"", "\x1b[0m^"},
        {"SEND \"a\"b\"", "a\"b"},  // an inner quote is ordinary
        {"SEND \"\"", ""},
        {"send \"^a^z\"", "!:"},  // lower case: code minus 64
        {"SEND \"^@x^\\^]^_\"", std::string("\0x\x1c\x1d\x1f", 5)},
        {"SEND \"^1^ ^\"", "^1^ ^"},  // other characters: the caret stays
        {"SEND \"^^M\"", "^M"},       // ^^ is consumed first
        {"WAITSTRING \"a b\"", "a b"},
        {"SEND  \"x\"", std::nullopt},  // two spaces
        {"SEND \"x\" ", std::nullopt},  // space after the closing quote
        {"SEND \"x", std::nullopt},
        {"SEND \"", std::nullopt},
        {"SEND x\"", std::nullopt},
        {"SEND\t\"x\"", std::nullopt},  // the quote must follow a space
        {"SEND", std::nullopt},
        {"SEND \"x^\"", "x^"},  // caret before the closing quote
        {"SEND \"^M", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeQuotedArgument(c.line), c.text) << c.line;
}

TEST(QuotedArgument, VariablesAreReplacedAtTheirFirstOccurrence) {
    struct Case {
        const char* text;
        ScriptVariables values;
        const char* sent;
    };
    const Case cases[] = {
        {"$SITE $PORT\r", {"", "host.example", 0}, "host.example 23\r"},
        {"$SITE $PORT\r", {"", "h", 2323}, "h 2323\r"},
        {"$PASS\r", {"secret", "h", 23}, "secret\r"},
        {"$SITE$SITE $PORT$PORT", {"", "h", 7}, "h$SITE 7$PORT"},
        {"$site $Pass", {"pw", "h", 7}, "$site $Pass"},     // case-sensitive
        {"$PORT@$SITE:$PASS", {"pw", "h", 99}, "99@h:pw"},  // any order in the text
        {"$PASS $SITE", {"a$SITEb", "h", 1}, "a$SITEb h"},  // values are not searched
        {"$PASS", {"$PORT", "h", 1}, "$PORT"},
    };
    for (const auto& c : cases) EXPECT_EQ(substituteVariables(c.text, c.values), c.sent) << c.text;

    EXPECT_TRUE(needsPassword("x $PASS"));
    EXPECT_FALSE(needsPassword("$pass"));
    // Never cut: what follows a long value is sent too.
    const std::string longPassword(255, 'p');
    EXPECT_EQ(substituteVariables("$PASS and more", {longPassword, "h", 1}),
              longPassword + " and more");
}
