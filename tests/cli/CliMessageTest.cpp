// Messages of orvanta-cli show control characters and bytes that are not UTF-8 as escapes, so
// that nothing typed or read from a file can drive the user's terminal.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CliProcess.h"
#include "book/EntryFile.h"
#include "cli/CliMessage.h"

TEST(CliMessage, EscapedText) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text: ok", "plain text: ok"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {"cr\rlf\ntab\t", "cr\\rlf\\ntab\\t"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},  // UTF-8 kept
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\xc2\\x9b2J"},  // CSI as a UTF-8 C1 control
        {"bad \xff\xfe end", "bad \\xff\\xfe end"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},  // a sequence cut short
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"raw 8-bit CSI \x9b", "raw 8-bit CSI \\x9b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(orv::cli::escaped(in), out) << out;
}

// The real program: arguments and entry names from files reach standard error escaped.
TEST(CliMessage, ArgumentsAndFileTextReachStandardErrorEscaped) {
    QTemporaryDir home;
    orv::book::SessionEntry e;
    orv::book::setText(e.entry_name, "evil\x1b]0;owned\x07");
    orv::book::setText(e.host_address, "127.0.0.1");
    e.port = 70000;
    ASSERT_EQ(
        orv::book::writeEntryFile(std::filesystem::path(home.path().toStdString()) / "evil.tel", e),
        0);

    struct Case {
        QStringList args;
        std::string expected;
    };
    const Case cases[] = {
        {{"--home", home.path(), "--entry", "x\x1b[2J"}, "--entry: no entry \"x\\x1b[2J\" in "},
        {{"--home", home.path(), "--bogus\x1b[31m"},
         "orvanta-cli: --bogus\\x1b[31m: unknown option"},
        {{"--home", home.path(), "--entry", "evil"},
         "Entry \"evil\\x1b]0;owned\\x07\": port 70000"},
        {{"--home", home.path(), "--term", "9\r\n"}, "--term: \"9\\r\\n\" is not a number"},
        {{"--home", home.path(), "--show-entry", QString::fromUtf8("caf\xc3\xa9\x1b")},
         "\"caf\xc3\xa9\\x1b\""},
    };
    for (const Case& c : cases) {
        const auto r = orv::test::runOrvantaCli(c.args);
        const std::string err = r.err.toStdString();
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        EXPECT_EQ(err.find('\r'), std::string::npos) << err;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    }
}
