/*
 * Drives TelnetHandler byte by byte, the way the stream dispatcher does, and checks what it writes
 * back to the host and what it changes in the SessionEntry. Driver routes each byte: while
 * commandInProgress it goes to byte(), a 255 outside a command calls startCommand, and anything
 * else is data. The parameterized table pins the reply to each host negotiation. The single tests
 * cover the echo and binary flags, the window-size report, the terminal-type answer, the opening
 * requests and the reset done by sessionStarted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/TelnetHandler.h"

using orv::book::SessionEntry;
using orv::net::RecordingHostOutput;
using orv::net::TelnetHandler;
using Bytes = std::vector<uint8_t>;

namespace {

// Plays the dispatcher's part: a 255 outside a command starts one; bytes inside a command go to the
// handler; everything else (and the data byte of IAC IAC) is data.
struct Driver {
    SessionEntry entry;
    // Keeps each write separately in writes and all of them concatenated in all.
    RecordingHostOutput out;
    TelnetHandler telnet{entry, out};
    Bytes data;

    void feed(const Bytes& bytes) {
        for (uint8_t b : bytes) {
            if (telnet.commandInProgress()) {
                // byte() returns Data255 for the second 255 of an escaped 255 255. The driver
                // appends that single 255 and calls dataByteShown; after that, as the escaped-IAC
                // test shows, the next 255 starts a new command.
                if (telnet.byte(b) == TelnetHandler::Result::Data255) {
                    data.push_back(255);
                    telnet.dataByteShown();
                }
            } else if (b == 255) {
                telnet.startCommand();
            } else {
                data.push_back(b);
            }
        }
    }
};

struct NegotiationCase {
    const char* name;
    Bytes host;
    Bytes reply;
};

void PrintTo(const NegotiationCase& c, std::ostream* os) { *os << c.name; }

class TelnetNegotiation : public ::testing::TestWithParam<NegotiationCase> {};

// Every case ends with nothing delivered as data and no command left open, so each sequence is
// consumed whole and only the reply bytes differ.
TEST_P(TelnetNegotiation, RepliesFromTheFixedPolicy) {
    Driver d;
    d.feed(GetParam().host);
    EXPECT_EQ(d.out.all, GetParam().reply);
    EXPECT_TRUE(d.data.empty());
    EXPECT_FALSE(d.telnet.commandInProgress());
}

// Names each instance after its case instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Options, TelnetNegotiation,
    ::testing::Values(
        NegotiationCase{"DoUnknown", {255, 253, 99}, {255, 252, 99}},
        NegotiationCase{"WillUnknown", {255, 251, 99}, {255, 254, 99}},
        // Refusals of an option that is off already are not answered.
        NegotiationCase{"DontUnknown", {255, 254, 99}, {}},
        NegotiationCase{"WontUnknown", {255, 252, 99}, {}},
        NegotiationCase{"DoUnknownTwiceRefusedTwice",
                        {255, 253, 99, 255, 253, 99},
                        {255, 252, 99, 255, 252, 99}},
        NegotiationCase{"DoBinaryTwiceAnsweredOnce", {255, 253, 0, 255, 253, 0}, {255, 251, 0}},
        NegotiationCase{"DoEcho", {255, 253, 1}, {255, 252, 1}},
        NegotiationCase{"DoSga", {255, 253, 3}, {255, 251, 3}},
        NegotiationCase{"DontSgaWhileOffAndWontSgaNever", {255, 254, 3, 255, 252, 3}, {}},
        NegotiationCase{"DoSgaThenDontSga",
                        {255, 253, 3, 255, 253, 3, 255, 254, 3, 255, 254, 3},
                        {255, 251, 3, 255, 252, 3}},
        NegotiationCase{"WillSgaThenWontSga",
                        {255, 251, 3, 255, 251, 3, 255, 252, 3, 255, 252, 3},
                        {255, 253, 3, 255, 254, 3}},
        NegotiationCase{"WillSga", {255, 251, 3}, {255, 253, 3}},
        NegotiationCase{"Status", {255, 253, 5, 255, 251, 5}, {255, 252, 5, 255, 254, 5}},
        NegotiationCase{"TimingMark", {255, 253, 6, 255, 251, 6}, {255, 252, 6, 255, 254, 6}},
        NegotiationCase{"DoTtype", {255, 253, 24}, {255, 251, 24}},
        NegotiationCase{"UnpromptedDoNawsIsAcceptedThenReported",
                        {255, 253, 31},
                        {255, 251, 31, 255, 250, 31, 0, 80, 0, 24, 255, 240}},
        NegotiationCase{"Ayt", {255, 246}, {255, 241}},
        NegotiationCase{"NopAndDataMarkSilent", {255, 241, 255, 242}, {}},
        NegotiationCase{"ExtendedOptionsList",
                        {255, 253, 255, 255, 251, 255, 255, 253, 255},
                        {255, 251, 255, 255, 253, 255}},
        NegotiationCase{"DoTtypeTwice", {255, 253, 24, 255, 253, 24}, {255, 251, 24}},
        NegotiationCase{"TtypeSend",
                        {255, 250, 24, 1, 255, 240},
                        {255, 250, 24, 0, 'v', 't', '1', '0', '0', 255, 240}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetHandler, EchoNegotiationSetsLocalEcho) {
    Driver d;
    d.entry.local_echo = 1;
    d.feed({255, 251, 1});  // taken without a reply
    // WILL ECHO means the host echoes, so local echo is switched off.
    EXPECT_EQ(d.entry.local_echo, 0);
    EXPECT_TRUE(d.out.all.empty());
    d.feed({255, 252, 1, 255, 252, 1});  // the host stops echoing: confirmed once
    EXPECT_EQ(d.entry.local_echo, 1);
    EXPECT_EQ(d.out.all, (Bytes{255, 254, 1}));

    Driver asked;  // the answer to our own DO ECHO is not answered again
    asked.entry.local_echo = 0;
    // With local_echo 0 the opening requests include DO ECHO, so the host's WILL ECHO, sent twice
    // here, counts as an answer and gets no reply.
    asked.telnet.sendOpeningRequests();
    asked.out.all.clear();
    asked.feed({255, 251, 1, 255, 251, 1});
    EXPECT_EQ(asked.entry.local_echo, 0);
    EXPECT_TRUE(asked.out.all.empty());
}

// telnet_binary follows the host's DO and DONT BINARY, each answered with WILL or WONT, and a host
// WILL BINARY sets it too.
TEST(TelnetHandler, BinaryFollowsTheHost) {
    Driver d;
    d.feed({255, 253, 0});
    EXPECT_EQ(d.entry.telnet_binary, 1);
    d.feed({255, 254, 0});
    EXPECT_EQ(d.entry.telnet_binary, 0);
    EXPECT_EQ(d.out.all, (Bytes{255, 251, 0, 255, 252, 0}));
    d.feed({255, 251, 0});
    EXPECT_EQ(d.entry.telnet_binary, 1);
}

TEST(TelnetHandler, WindowSizeReportUsesCurrentSizeAndFollowsNaws) {
    Driver d;
    d.entry.local_echo = 1;
    // Width comes first, then height, each in two bytes with the high byte first: 132 x 50 is
    // reported as 0,132,0,50, and the table's unprompted case shows 80 x 24 when no size was set.
    d.telnet.setTerminalSize(132, 50);
    d.telnet.sendOpeningRequests();  // WILL NAWS
    d.feed({255, 253, 31});          // the host's answer: only the report follows
    EXPECT_TRUE(d.telnet.reportingWindowSize());
    EXPECT_EQ(d.out.all, (Bytes{255, 251, 31, 255, 250, 31, 0, 132, 0, 50, 255, 240}));
    d.feed({255, 253, 31});  // asked again for what is on: no answer, no second report
    EXPECT_EQ(d.out.all.size(), 12u);
    d.feed({255, 254, 31});
    EXPECT_FALSE(d.telnet.reportingWindowSize());
    EXPECT_EQ(d.out.all.size(), 15u);  // WONT NAWS confirms the change
}

// The escaped 255 255 gives one data byte, then the next 255 starts WILL ECHO, so 'c' follows 'b'
// directly in the data and nothing is replied.
TEST(TelnetHandler, EscapedIacIsOneDataByteAndTheNextIacIsACommandAgain) {
    Driver d;
    d.feed({'a', 255, 255, 'b', 255, 251, 1, 'c'});
    EXPECT_EQ(d.data, (Bytes{'a', 255, 'b', 'c'}));
    EXPECT_EQ(d.entry.local_echo, 0);
    EXPECT_TRUE(d.out.all.empty());
}

TEST(TelnetHandler, TerminalTypeAnswerFallsBackToTheTypesDefaultId) {
    Driver d;
    // With an empty terminal_id, the answer falls back to a name taken from terminal_type; the
    // test expects vt220 for type 6.
    orv::book::setText(d.entry.terminal_id, "");
    d.entry.terminal_type = 6;
    d.feed({255, 250, 24, 1, 255, 240});
    EXPECT_EQ(d.out.all, (Bytes{255, 250, 24, 0, 'v', 't', '2', '2', '0', 255, 240}));
}

// Payloads of subnegotiations other than TERMINAL-TYPE SEND never reach the screen.
TEST(TelnetHandler, UnexpectedSubnegotiationPayloadIsSkipped) {
    Driver d;
    // The option-39 payload, including its escaped 255, is skipped up to IAC SE. The second
    // subnegotiation is TERMINAL-TYPE with 0 rather than SEND (1), so it is skipped without a
    // reply.
    d.feed({'x', 255, 250, 39, 0, 'U', 'S', 'E', 'R', 255, 255, 1, 255, 240, 'y'});
    d.feed({255, 250, 24, 0, 'v', 't', 255, 240, 'z'});
    EXPECT_EQ(d.data, (Bytes{'x', 'y', 'z'}));
    EXPECT_TRUE(d.out.all.empty());
    EXPECT_FALSE(d.telnet.commandInProgress());
}

TEST(TelnetHandler, OpeningRequestsDependOnEchoAndBinary) {
    struct Case {
        int16_t echo, binary;
        std::vector<Bytes> writes;
    };
    // In each case here WILL NAWS comes first. DO ECHO is added only when local_echo is 0, and DO
    // BINARY only when telnet_binary is 1, each as its own write.
    const Case cases[] = {
        {0, 0, {{255, 251, 31}, {255, 253, 1}}},
        {1, 0, {{255, 251, 31}}},
        {0, 1, {{255, 251, 31}, {255, 253, 1}, {255, 253, 0}}},
    };
    for (const auto& c : cases) {
        Driver d;
        d.entry.local_echo = c.echo;
        d.entry.telnet_binary = c.binary;
        d.telnet.sendOpeningRequests();
        EXPECT_EQ(d.out.writes, c.writes) << "echo " << c.echo << " binary " << c.binary;
    }
}

TEST(TelnetHandler, SessionStartClearsCommandAndReporting) {
    Driver d;
    // Ends mid-command: 255 251 still waits for its option byte, while the earlier DO NAWS has
    // turned reporting on.
    d.feed({255, 253, 31, 255, 251});
    ASSERT_TRUE(d.telnet.commandInProgress());
    // sessionStarted drops the half-read command and the reporting, and stateByte returns to 0.
    d.telnet.sessionStarted();
    EXPECT_FALSE(d.telnet.commandInProgress());
    EXPECT_FALSE(d.telnet.reportingWindowSize());
    EXPECT_EQ(d.telnet.stateByte(), 0);
}

// The exchange a real inetutils telnetd starts with, answered as the server expects.
TEST(TelnetHandler, InetutilsOpening) {
    Driver d;
    // Only option 24 is accepted, with WILL. Every other WILL gets DONT and every other DO gets
    // WONT, in the order received.
    d.feed({255, 251, 37,  255, 251, 38,  255, 253, 24,  255, 253,
            32,  255, 253, 35,  255, 253, 39,  255, 253, 36});
    EXPECT_EQ(d.out.all, (Bytes{255, 254, 37,  255, 254, 38,  255, 251, 24,  255, 252,
                                32,  255, 252, 35,  255, 252, 39,  255, 252, 36}));
}

}  // namespace
