/*
 * Runs CheckScript over small script files made by ScriptFile. Each case compares the return value
 * (0 passes, -1 fails) and the messages that a RecordingMessageSink collects, in order. The cases
 * cover the TIMEOUT range, unknown or indented keywords, where the quotes must go, the required
 * EXIT and line numbering. They also cover the 255-character line limit and a WAITSTRING wider
 * than the terminal's column count. Every failing case shows exactly one failure message and no
 * completion message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ScriptFiles.h"
#include "script/ScriptChecker.h"

using namespace orv::script;
using orv::script::testing::ScriptFile;

TEST(ScriptChecker, VerdictsAndTheirMessages) {
    const auto complete = ScriptMessage::checkComplete();
    const auto invalidTimeout = ScriptMessage::invalidTimeout();
    struct Case {
        const char* script;
        int result;
        std::vector<ScriptMessage> messages;
    };
    // TIMEOUT accepts 1 to 60. Values outside that range or too large for a number give the
    // timeout message, not an illegal line. Keywords match in any case, CR LF lines count one
    // each, and a leading space makes a line illegal.
    const Case cases[] = {
        {"! comment\n\nTIMEOUT 1\nwaitstring \"login:\"\nSend \"user^M\"\nEXIT\n", 0, {complete}},
        {"TIMEOUT 60\nexit\n", 0, {complete}},
        {"TIMEOUT 0\nEXIT\n", -1, {invalidTimeout}},
        {"TIMEOUT 61\nEXIT\n", -1, {invalidTimeout}},
        {"TIMEOUT -5\nEXIT\n", -1, {invalidTimeout}},
        {"TIMEOUT\t \t30\nEXIT\n", 0, {complete}},
        {"TIMEOUT 99999999999999999999\nEXIT\n", -1, {invalidTimeout}},
        {"\nTIMEOUT\nEXIT\n", -1, {ScriptMessage::illegalLine(2, true)}},
        {"TIMEOUT x\nEXIT\n", -1, {ScriptMessage::illegalLine(1, true)}},
        {"! a\r\n! b\r\nLOGIN \"x\"\r\nEXIT\r\n", -1, {ScriptMessage::illegalLine(3, true)}},
        {"SENDX \"x\"\nEXIT\n", -1, {ScriptMessage::illegalLine(1, true)}},
        {" SEND \"x\"\nEXIT\n", -1, {ScriptMessage::illegalLine(1, true)}},
        {"SEND  \"x\"\nEXIT\n", -1, {ScriptMessage::missingQuote(1)}},
        {"\n\nWAITSTRING \"x\" \nEXIT\n", -1, {ScriptMessage::missingQuote(3)}},
        {"SEND \"x\"\n", -1, {ScriptMessage::noExitFound()}},
        {"", -1, {ScriptMessage::noExitFound()}},
        {"EXIT\nBOGUS\n", 0, {complete}},  // nothing after EXIT is checked
    };
    for (const auto& c : cases) {
        // Each case gets its own file and sink, so messages never carry over between cases.
        ScriptFile file(c.script);
        RecordingMessageSink sink;
        EXPECT_EQ(CheckScript(file.path(), sink), c.result) << c.script;
        EXPECT_EQ(sink.messages, c.messages) << c.script;
    }
}

TEST(ScriptChecker, MessagesCarryTheirBeepAndIcon) {
    ScriptFile timeout("TIMEOUT 0\n");
    RecordingMessageSink sink;
    CheckScript(timeout.path(), sink);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, "Invalid timeout value specified");
    EXPECT_TRUE(sink.messages[0].beep);
    EXPECT_EQ(sink.messages[0].icon, MessageIcon::Exclamation);

    sink.messages.clear();
    // A missing file gives an unbeeped error-icon message, followed by the beeped "No exit found".
    EXPECT_EQ(CheckScript(ScriptFile::missing(), sink), -1);
    const std::vector<ScriptMessage> expected{{"File open error", false, MessageIcon::Error},
                                              {"No exit found", true, MessageIcon::None}};
    EXPECT_EQ(sink.messages, expected);

    ScriptFile illegal("\n\nFOO\n");
    sink.messages.clear();
    CheckScript(illegal.path(), sink);
    // The two-field form leaves the icon at the type's default, which these messages have.
    EXPECT_EQ(sink.messages.at(0), (ScriptMessage{"Illegal line number 3 in script file", true}));
    ScriptFile quote("SEND x\n");
    sink.messages.clear();
    CheckScript(quote.path(), sink);
    EXPECT_EQ(sink.messages.at(0), (ScriptMessage{"Missing quote in line number 1", true}));
}

// Lengths: a line beyond 255 characters is refused as too long (not as a missing quote), and a
// WAITSTRING text that can't fit on one line of the terminal is refused since it never matches.
TEST(ScriptChecker, LongLinesAndWaitStringsWiderThanTheTerminal) {
    const auto complete = ScriptMessage::checkComplete();
    const auto quoted = [](const char* keyword, const std::string& text) {
        // Builds keyword, space, quoted text and newline, the form decodeQuotedArgument accepts.
        return std::string(keyword) + " \"" + text + "\"\n";
    };
    const std::string x80(80, 'x'), x81(81, 'x');
    struct Case {
        std::string script;
        int columns;
        int result;
        std::vector<ScriptMessage> messages;
    };
    // Waits are measured after decoding, so 79 'x' plus ^M is 80 characters. The line limit counts
    // raw characters: SEND, space and two quotes add 7, so 248 'x' makes 255 and 249 makes 256.
    // Lines starting with '!' are exempt.
    const Case cases[] = {
        {quoted("WAITSTRING", x80) + "EXIT\n", 80, 0, {complete}},
        {quoted("WAITSTRING", x81) + "EXIT\n", 80, -1, {ScriptMessage::waitStringTooLong(1, 80)}},
        {"!\n" + quoted("waitstring", x81) + "EXIT\n", 132, 0, {complete}},
        {quoted("WAITSTRING", std::string(133, 'x')) + "EXIT\n",
         132,
         -1,
         {ScriptMessage::waitStringTooLong(1, 132)}},
        {quoted("WAITSTRING", std::string(79, 'x') + "^M") + "EXIT\n",
         80,
         0,
         {complete}},  // decoded: 80
        {quoted("SEND", std::string(200, 'x')) + "EXIT\n",
         80,
         0,
         {complete}},  // only waits must fit
        {quoted("SEND", std::string(248, 'x')) + "EXIT\n", 132, 0, {complete}},  // 255 characters
        {quoted("SEND", std::string(249, 'x')) + "EXIT\n",
         132,
         -1,
         {ScriptMessage::lineTooLong(1)}},
        {"\n" + quoted("SEND", std::string(300, 'x')) + "EXIT\n",
         132,
         -1,
         {ScriptMessage::lineTooLong(2)}},
        {"TIMEOUT" + std::string(260, ' ') + "5\nEXIT\n", 80, -1, {ScriptMessage::lineTooLong(1)}},
        {"!" + std::string(300, 'c') + "\nEXIT\n", 80, 0, {complete}},  // comments may be long
    };
    for (const auto& c : cases) {
        ScriptFile file(c.script);
        RecordingMessageSink sink;
        // The column count is passed explicitly here; the earlier tests use the default.
        EXPECT_EQ(CheckScript(file.path(), sink, c.columns), c.result) << c.script;
        EXPECT_EQ(sink.messages, c.messages) << c.script;
    }
    EXPECT_EQ(ScriptMessage::lineTooLong(4).text, "Line number 4 is longer than 255 characters");
    EXPECT_EQ(ScriptMessage::waitStringTooLong(2, 80).text,
              "Wait string in line number 2 is longer than a terminal line (80 columns)");
}
