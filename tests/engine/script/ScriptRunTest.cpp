/*
 * Drives ScriptRun through whole scripts with a fake clock, a fake screen and the fixture acting
 * as both sender and event receiver. The tests check what is typed, when it is typed, the result
 * and the messages. start writes the script to a temporary file and begins the run at the current
 * time. host prints received text and then ticks, as the session does, and advanceTo moves the
 * clock through each pending deadline. Typed bytes are stamped with the clock value at which they
 * went out, so the 100 ms pacing can be checked exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScriptFiles.h"
#include "net/HostOutput.h"
#include "script/ScriptRun.h"
#include "term/Terminal.h"

using namespace orv::script;
using orv::book::SessionEntry;
using orv::script::testing::ScriptFile;

namespace {

struct Sent {
    int64_t at;
    char byte;
    bool operator==(const Sent&) const = default;
    // Lets gtest print a mismatched Sent as time:byte code.
    friend void PrintTo(const Sent& s, std::ostream* os) { *os << s.at << ":" << int(s.byte); }
};

// Plays the dispatcher's part for the wait hook: prints text on rows of a given width (CR, LF and
// autowrap) and after every printable character hands the hook the row up to the cursor.
class FakeScreen {
  public:
    FakeScreen(orv::term::WaitHook& hook, int columns) : hook_(hook), columns_(columns) {}
    void print(std::string_view text) {
        for (char c : text) {
            if (c == '\r') {
                column_ = 0;
            } else if (c == '\n') {
                // A line feed starts a blank row but keeps the column, so text after a lone LF
                // continues where the cursor was.
                row_.assign(size_t(columns_), ' ');
            } else {
                // Autowrap: a character arriving past the last column begins a fresh row, so a
                // prompt split there is never handed to the hook whole.
                if (column_ == columns_) {
                    row_.assign(size_t(columns_), ' ');
                    column_ = 0;
                }
                row_[size_t(column_++)] = c;
                if (hook_.scriptActive())
                    hook_.lineWritten(std::string_view(row_).substr(0, size_t(column_)));
            }
        }
    }

  private:
    orv::term::WaitHook& hook_;
    int columns_;
    int column_ = 0;
    std::string row_ = std::string(size_t(columns_), ' ');
};

class ScriptRunTest : public ::testing::Test, public ScriptSender, public ScriptRunEvents {
  protected:
    void sendTyped(std::span<const uint8_t> bytes) override {
        for (uint8_t b : bytes) sent.push_back({now, char(b)});
    }
    void passwordRequested() override {
        ++passwordRequests;
        // Answers inside the callback, before passwordRequested returns, to check that the run
        // copes with an answer given from within its own request.
        if (answerAtOnce) run->passwordEntered(*answerAtOnce, now);
    }
    void finished(bool success) override { result = success; }

    void start(std::string_view script, int columns = 80) {
        file = std::make_unique<ScriptFile>(script);
        startAt(file->path(), columns);
    }
    void startAt(const std::filesystem::path& path, int columns = 80) {
        run = std::make_unique<ScriptRun>(path, entry, *this, messages, this);
        // The fake screen is built on the new run, since the run itself is the wait hook it feeds.
        screen = std::make_unique<FakeScreen>(*run, columns);
        run->start(now);
    }
    // Steps the fake clock to t, ticking the run at every deadline on the way.
    void advanceTo(int64_t t) {
        for (int guard = 0; guard < 10000; ++guard) {
            const auto due = run->nextDeadline();
            if (!due || *due > t) break;
            // A deadline already behind the clock is ticked at the present time, never in the
            // past.
            now = std::max(now, *due);
            run->tick(now);
        }
        now = t;
    }
    // Received data: shown on the screen, then the run is ticked as the session does after a batch.
    void host(std::string_view text) {
        screen->print(text);
        run->tick(now);
    }
    std::string sentText() const {
        std::string s;
        for (const auto& b : sent) s.push_back(b.byte);
        return s;
    }

    SessionEntry entry;
    RecordingMessageSink messages;
    std::vector<Sent> sent;
    int passwordRequests = 0;
    std::optional<std::string> answerAtOnce;  // a front end that knows the password already
    std::optional<bool> result;
    int64_t now = 5000;
    std::unique_ptr<ScriptFile> file;
    std::unique_ptr<ScriptRun> run;
    std::unique_ptr<FakeScreen> screen;
};

const std::vector<ScriptMessage> kNone;

}  // namespace

TEST_F(ScriptRunTest, WaitMatchesWithoutRegardToCaseThenGoesOn) {
    start("waitstring \"login:\"\r\nSend \"x\"\r\nexit\r\n");
    EXPECT_TRUE(run->active());
    EXPECT_EQ(run->state(), ScriptRun::State::Waiting);
    EXPECT_EQ(run->waitPattern(), "LOGIN:");
    // With no TIMEOUT line, the wait limit is 10 s past the start: 5000 + 10000.
    EXPECT_EQ(run->nextDeadline(), 15000);

    advanceTo(7000);
    host("Welcome\r\nLog");
    EXPECT_EQ(run->state(), ScriptRun::State::Waiting);
    // Only now does the row read "Login:", which matches "LOGIN:" regardless of case.
    host("in: ");
    EXPECT_EQ(run->state(), ScriptRun::State::Sending);
    advanceTo(8000);
    // The wait matched at 7000, so the character went out one pacing step later.
    EXPECT_EQ(sent, (std::vector<Sent>{{7100, 'x'}}));
    EXPECT_EQ(result, true);
    EXPECT_FALSE(run->active());
    EXPECT_EQ(messages.messages, kNone);
}

TEST_F(ScriptRunTest, PromptSplitOverTwoRowsNeverMatchesAndTheLimitFailsTheRun) {
    start("TIMEOUT 2\nWAITSTRING \"login:\"\nEXIT\n", 10);
    // With 10 columns, the row holds "xxxxxxLOGI", and autowrap leaves "N: " alone on the next
    // row.
    host("xxxxxxLOGIN: ");  // "xxxxxxLOGI" and "N: " on the next row
    advanceTo(6999);
    EXPECT_EQ(run->state(), ScriptRun::State::Waiting);
    EXPECT_FALSE(result);
    // TIMEOUT 2 gives a limit of 5000 + 2000 ms, reached exactly here.
    advanceTo(7000);
    EXPECT_EQ(result, false);
    EXPECT_FALSE(run->active());
    const std::vector<ScriptMessage> expected{
        {"No matching string found within timeout period", true, MessageIcon::Exclamation}};
    EXPECT_EQ(messages.messages, expected);
    host("login:");  // too late: nothing changes
    EXPECT_EQ(run->state(), ScriptRun::State::Failed);
}

TEST_F(ScriptRunTest, SendTypesOneCharacterEvery100ms) {
    start("SEND \"user^M\"\nEXIT\n");
    advanceTo(5099);
    EXPECT_TRUE(sent.empty());
    // Five characters go out 100 ms apart, the first one step after the start, and ^M is sent as
    // CR.
    advanceTo(6000);
    EXPECT_EQ(sent, (std::vector<Sent>{
                        {5100, 'u'}, {5200, 's'}, {5300, 'e'}, {5400, 'r'}, {5500, '\r'}}));
    EXPECT_EQ(result, true);

    // A late tick sends one character and the next is due 100 ms after it.
    sent.clear();
    start("SEND \"ab\"\nEXIT\n");
    EXPECT_EQ(run->nextDeadline(), now + 100);
    now += 900;
    run->tick(now);
    // The late character is stamped 6900, and the next one is paced from it, not from the missed
    // 6100.
    EXPECT_EQ(run->nextDeadline(), now + 100);
    advanceTo(now + 1000);
    EXPECT_EQ(sent, (std::vector<Sent>{{6900, 'a'}, {7000, 'b'}}));
}

TEST_F(ScriptRunTest, VariablesAndThePasswordPrompt) {
    orv::book::setText(entry.host_address, "gate.example");
    entry.port = 0;
    start("SEND \"$SITE $PORT^M\"\nSEND \"$PASS^M\"\nEXIT\n");
    advanceTo(10000);
    // Port 0 is sent as 23, and the site as set in the entry. Typing stops at $PASS, which asks
    // for the password and then waits with no deadline.
    EXPECT_EQ(sentText(), "gate.example 23\r");
    EXPECT_EQ(passwordRequests, 1);
    EXPECT_EQ(run->state(), ScriptRun::State::AskingPassword);
    EXPECT_EQ(run->nextDeadline(), std::nullopt);

    sent.clear();
    run->passwordEntered("p$SITE", now);
    advanceTo(20000);
    // The password is typed as entered: the "$SITE" inside it is not expanded.
    EXPECT_EQ(sentText(), "p$SITE\r");
    // Typing resumes one step after the password arrived at 10000.
    EXPECT_EQ(sent.front().at, 10100);
    EXPECT_EQ(result, true);
}

// The CR after a long password is sent: the expanded text is never cut.
TEST_F(ScriptRunTest, LongPasswordKeepsTheTextAfterIt) {
    // The lengths fall just below, at and above the 255-character cut the reader applies. Typing
    // 301 characters at 100 ms takes 30.1 s, well inside the 60 s advanced.
    for (std::size_t length : {254u, 255u, 300u}) {
        answerAtOnce = std::string(length, 'p');
        sent.clear();
        result.reset();
        start("SEND \"$PASS^M\"\nEXIT\n");
        advanceTo(now + 60000);
        EXPECT_EQ(sentText(), *answerAtOnce + "\r") << length;
        EXPECT_EQ(result, true);
    }
}

TEST_F(ScriptRunTest, PasswordAnsweredFromInsideTheRequest) {
    answerAtOnce = "pw";
    start("SEND \"$PASS\"\nSEND \"$PASS^M\"\nEXIT\n");
    advanceTo(10000);
    // Each $PASS asks again, so the answer is not kept between SEND lines.
    EXPECT_EQ(sentText(), "pwpw\r");
    EXPECT_EQ(passwordRequests, 2);
    EXPECT_EQ(result, true);

    answerAtOnce = "";  // nothing to send: the run goes straight on
    sent.clear();
    start("SEND \"$PASS\"\nBOGUS\n");
    // An empty answer types nothing, so the run reads the next line at once and fails on it inside
    // start itself.
    EXPECT_EQ(result, false);
    EXPECT_EQ(messages.messages,
              (std::vector<ScriptMessage>{ScriptMessage::illegalLine(2, false)}));
}

TEST_F(ScriptRunTest, FaultsEndTheRunWithTheirMessage) {
    struct Case {
        std::string script;
        bool success;
        std::vector<ScriptMessage> messages;
    };
    const auto noExit = ScriptMessage::noExitFound();
    // Each case starts fresh at the clock the previous case left. A script without EXIT still
    // succeeds but reports it.
    const Case cases[] = {
        {"SEND  \"x\"\nEXIT\n", false, {{"Missing quote in line number 1", true}}},
        {"\nWAITSTRING \"x\" \nEXIT\n", false, {ScriptMessage::missingQuote(2)}},
        {"! x\nLOGIN\nEXIT\n", false, {{"Illegal line number 2 in script file", false}}},
        {"TIMEOUT 0\nWAITSTRING \"x\"\nEXIT\n", false, {ScriptMessage::noMatchingString()}},
        {"TIMEOUT -3\nWAITSTRING \"x\"\nEXIT\n", false, {ScriptMessage::noMatchingString()}},
        {"TIMEOUT\nTIMEOUT x\n", true, {noExit}},  // no number: ignored while running
        {"SEND \"a\"\n", true, {noExit}},
        {"", true, {noExit}},
        {"! x\nSEND \"a\"\nSEND \"" + std::string(260, 'x') + "\"\nEXIT\n",
         false,
         {ScriptMessage::lineTooLong(3)}},
    };
    for (const auto& c : cases) {
        messages.messages.clear();
        result.reset();
        start(c.script);
        advanceTo(now + 1000);
        EXPECT_EQ(result, c.success) << c.script;
        EXPECT_EQ(messages.messages, c.messages) << c.script;
    }

    messages.messages.clear();
    startAt(ScriptFile::missing());
    // A file that cannot be opened reports the open error, then ends like an empty script: a
    // success with "No exit found".
    EXPECT_EQ(result, true);
    const std::vector<ScriptMessage> expected{{"File open error", false, MessageIcon::Error},
                                              {"No exit found", true, MessageIcon::None}};
    EXPECT_EQ(messages.messages, expected);
}

TEST_F(ScriptRunTest, TimeoutSetsTheLimitOfTheFollowingWaits) {
    start("TIMEOUT 45\nWAITSTRING \"a\"\nTIMEOUT\nWAITSTRING \"b\"\nEXIT\n");
    EXPECT_EQ(run->nextDeadline(), 5000 + 45000);
    host("a");
    EXPECT_EQ(run->waitPattern(), "B");
    // host ran at 5000 without moving the clock, so the second wait's limit is again 45 s from
    // 5000.
    EXPECT_EQ(run->nextDeadline(), 5000 + 45000);  // TIMEOUT without a number keeps the limit
}

TEST_F(ScriptRunTest, CancelPasswordCancelAndLostConnectionFailWithoutAMessage) {
    start("WAITSTRING \"x\"\nEXIT\n");
    // Cancelling a wait fails the run, and the matching "x" that follows does not revive it.
    run->cancel();
    host("x");
    advanceTo(60000);
    EXPECT_EQ(result, false);
    EXPECT_FALSE(run->active());

    start("SEND \"abcd\"\nEXIT\n");
    // By 250 ms past the start, 'a' and 'b' went out at +100 and +200, and cancel stops the rest.
    advanceTo(now + 250);
    run->cancel();
    advanceTo(now + 1000);
    EXPECT_EQ(sentText(), "ab");
    EXPECT_EQ(run->state(), ScriptRun::State::Failed);

    sent.clear();
    start("SEND \"$PASS\"\nEXIT\n");
    run->passwordCancelled();
    advanceTo(now + 1000);
    EXPECT_EQ(run->state(), ScriptRun::State::Failed);

    start("SEND \"abcd\"\nEXIT\n");
    advanceTo(now + 150);
    // Only 'a', at +100, went out before the connection was lost at +150.
    run->connectionLost();
    advanceTo(now + 1000);
    EXPECT_EQ(sentText(), "a");
    EXPECT_EQ(run->state(), ScriptRun::State::Failed);
    EXPECT_EQ(messages.messages, kNone);
}

// The run as the wait hook of a real terminal: bytes are reduced to 7 bits while the run is active,
// and a prompt wrapped onto the next row does not match.
TEST_F(ScriptRunTest, WaitsOnARealTerminal) {
    orv::net::NullHostOutput out;
    orv::term::Terminal terminal(entry, out, 100);
    // Passes bytes through the real terminal, which calls the run as its wait hook, then ticks the
    // run as the session would after a batch.
    auto feed = [&](std::string_view bytes) {
        terminal.receive(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        run->tick(now);
    };

    start("WAITSTRING \"login:\"\nSEND \"u\"\nEXIT\n");
    // The hook is attached after start, so the run is already Waiting when the first bytes arrive.
    terminal.setWaitHook(run.get());
    feed(std::string(76, '.') + "LOG");
    feed("IN:");  // "LOGIN:" wrapped after "LOGI"
    EXPECT_EQ(run->state(), ScriptRun::State::Waiting);
    feed("\r\n\xccogin:");  // 0xCC is 'L' with the high bit set
    // Stripped to seven bits while the run is active, the byte completes "Login:" on a fresh row.
    EXPECT_EQ(run->state(), ScriptRun::State::Sending);
    advanceTo(now + 1000);
    EXPECT_EQ(result, true);
    EXPECT_EQ(sentText(), "u");
}
