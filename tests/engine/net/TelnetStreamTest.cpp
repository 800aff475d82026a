// Telnet commands inside the host's stream, through the real dispatcher: what reaches the screen
// and what is answered, whole and one byte at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../SingleByteEntry.h"
#include "net/HostOutput.h"
#include "net/TelnetHandler.h"
#include "term/Terminal.h"

using orv::book::SessionEntry;
using orv::net::RecordingHostOutput;
using orv::term::Terminal;
using Bytes = std::vector<uint8_t>;

using namespace std::string_literals;

namespace {

// One stream case: the host bytes, the text expected on screen row 0 afterwards, and every byte
// the terminal writes back.
struct StreamCase {
    const char* name;
    std::string host;
    std::string screen;  // row 0
    std::string reply;
};

// Lets gtest print a failing parameter by its name rather than by its bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

struct Rig {
    SessionEntry entry = orv::test::singleByteEntry();
    RecordingHostOutput out;
    Terminal term{entry, out, 100};
    // terminal_id is set to vt100, the name every terminal-type answer in the table carries.
    Rig() { orv::book::setText(entry.terminal_id, "vt100"); }
    // Reinterprets the text's chars as bytes so that string literals containing \xff can be fed as
    // one span.
    void push(std::string_view s) {
        term.feed(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    }
    // Takes the line stored in the slot mapped to row 0 and keeps only its first length cells, so
    // untouched columns stay out of the comparison.
    std::string row0() {
        const auto& l = term.screen().line(term.screen().slotOfRow(0));
        return std::string(l.text.begin(), l.text.begin() + l.length);
    }
    // All reply bytes written so far, concatenated into a string to compare with the case's
    // literal.
    std::string reply() const { return std::string(out.all.begin(), out.all.end()); }
};

class TelnetStream : public ::testing::TestWithParam<StreamCase> {};

// The same case runs on two fresh rigs: once in one feed, and once with one byte per feed. A
// command split across feeds must leave the same screen and replies, so the dispatcher has to
// carry command state between calls.
TEST_P(TelnetStream, ScreenAndRepliesDoNotDependOnChunking) {
    const StreamCase& c = GetParam();
    Rig whole;
    whole.push(c.host);
    EXPECT_EQ(whole.row0(), c.screen);
    EXPECT_EQ(whole.reply(), c.reply);

    Rig single;
    for (char ch : c.host) single.push(std::string_view(&ch, 1));
    EXPECT_EQ(single.row0(), c.screen) << "one byte at a time";
    EXPECT_EQ(single.reply(), c.reply) << "one byte at a time";
}

// After DO, DONT, WILL or WONT the next byte is an option code whatever its value; a terminal
// type request is answered at its IAC SE and nothing inside it is shown.
INSTANTIATE_TEST_SUITE_P(Commands, TelnetStream,
                         ::testing::Values(StreamCase{"DoSbIsAnOptionNotASubnegotiation",
                                                      "a\xff\xfd\xfa"
                                                      "bc"s,
                                                      "abc", "\xff\xfc\xfa"},
                                           StreamCase{"DoWillIsAnOption",
                                                      "a\xff\xfd\xfb"
                                                      "b"s,
                                                      "ab", "\xff\xfc\xfb"},
                                           StreamCase{"WillSeIsAnOption",
                                                      "a\xff\xfb\xf0"
                                                      "b"s,
                                                      "ab", "\xff\xfe\xf0"},
                                           StreamCase{"DontDoOfAnOptionAlreadyOffIsSilent",
                                                      "a\xff\xfe\xfd"
                                                      "b"s,
                                                      "ab", ""},
                                           StreamCase{"WontAytIsNotAnAyt",
                                                      "a\xff\xfc\xf6"
                                                      "b"s,
                                                      "ab", ""},
                                           StreamCase{"DoIacIsExtendedOptionsList",
                                                      "a\xff\xfd\xff"
                                                      "b\xff\xff"
                                                      "c"s,
                                                      "ab\xff"
                                                      "c",
                                                      "\xff\xfb\xff"},
                                           StreamCase{"WillIacIsExtendedOptionsList",
                                                      "\xff\xfb\xff\xff\xfb\xff"
                                                      "d"s,
                                                      "d", "\xff\xfd\xff"},
                                           StreamCase{"TtypeSendAnsweredAtItsSe",
                                                      "a\xff\xfa\x18\x01"
                                                      "hidden\xff\xf0"
                                                      "b"s,
                                                      "ab",
                                                      "\xff\xfa\x18\x00"
                                                      "vt100\xff\xf0"s},
                                           StreamCase{"TtypeSendWithEscapedIacInside",
                                                      "\xff\xfa\x18\x01\xff\xff"
                                                      "x\xff\xf0"
                                                      "ok"s,
                                                      "ok",
                                                      "\xff\xfa\x18\x00"
                                                      "vt100\xff\xf0"s},
                                           StreamCase{"TtypeIsNotSend",
                                                      "\xff\xfa\x18\x00"
                                                      "xterm\xff\xf0"
                                                      "ok"s,
                                                      "ok", ""},
                                           StreamCase{
                                               "UnfinishedSubnegotiationEndsAtTheNextCommand",
                                               "a\xff\xfa\x18\x01"
                                               "hidden\xff\xfd\x03"
                                               "b"s,
                                               "ab", "\xff\xfb\x03"},
                                           StreamCase{"SubnegotiationOfAnotherOption",
                                                      "\xff\xfa\x27\x00"
                                                      "USER\xff\xf0"
                                                      "ok"s,
                                                      "ok", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that confirms every message we send (DO for WILL, WILL for DO, DONT for WONT, WONT for
// DONT) must not keep the negotiation going: our side falls silent after the first answers.
TEST(TelnetStream, HostThatConfirmsEverythingDoesNotLoop) {
    // local_echo 0 and telnet_binary 1 make the opening requests ask for the host's echo and
    // binary as well as offering the window size. sessionStarted resets the handler first, as at a
    // connect.
    Rig r;
    r.entry.local_echo = 0;
    r.entry.telnet_binary = 1;
    r.term.telnet().sessionStarted();
    r.term.telnet().sendOpeningRequests();
    std::string host =
        "\xff\xfd\x03\xff\xfb\x03\xff\xfd\x05\xff\xfd\x18\xff\xfd\x63\xff\xfb\x63"
        "\xff\xfd\xff\xff\xfe\x05";  // and the host's own requests
    std::size_t sentBefore = 0;
    int rounds = 0;
    // Rounds continue while there is host input to push or the previous round produced output. The
    // cap of 20 makes a loop fail the test instead of hanging.
    for (; rounds < 20 && !(host.empty() && r.out.all.size() == sentBefore); ++rounds) {
        r.push(host);
        host.clear();
        // Confirm every negotiation in what we sent since the last round.
        for (std::size_t i = sentBefore; i + 2 < r.out.all.size(); ++i) {
            if (r.out.all[i] != 255) continue;
            const uint8_t verb = r.out.all[i + 1];
            // Any other verb maps to 0, so a subnegotiation's IAC SB and IAC SE are passed over
            // one byte at a time.
            const uint8_t answer = verb == 251   ? 253
                                   : verb == 253 ? 251
                                   : verb == 252 ? 254
                                   : verb == 254 ? 252
                                                 : 0;
            if (answer == 0) continue;
            host += {'\xff', static_cast<char>(answer), static_cast<char>(r.out.all[i + 2])};
            // Skips the verb and the option so that an option byte of 255, as in DO 255, is not
            // taken for a new IAC.
            i += 2;
        }
        // The next round confirms only what this round added.
        sentBefore = r.out.all.size();
    }
    // Settling means fewer than 6 rounds and under 100 bytes sent. The host's confirmations leave
    // local echo off, binary on and window-size reporting on.
    EXPECT_LT(rounds, 6) << "the negotiation did not settle";
    EXPECT_LT(r.out.all.size(), 100u);
    EXPECT_EQ(r.entry.local_echo, 0);
    EXPECT_EQ(r.entry.telnet_binary, 1);
    EXPECT_TRUE(r.term.telnet().reportingWindowSize());
}

}  // namespace
