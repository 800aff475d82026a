/*
 * Checks TypedSender's outbound rules: CR-to-CRLF expansion, local echo, and behaviour during a
 * transfer and while disconnected. One Log records host writes and echoes as a single sequence so
 * that their order can be asserted. A final test connects the sender to a real Terminal through
 * TerminalEchoSink to see the echo reach the screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/TerminalEchoSink.h"
#include "keyboard/TypedSender.h"
#include "term/ScreenDump.h"

using orv::book::SessionEntry;
using orv::keyboard::EchoSink;
using orv::keyboard::TypedSender;
using orv::net::HostOutput;

namespace {

// One log of host writes ("H:") and echoes ("E:" through feed, "D:" through the dispatcher), in
// the order they happened.
struct Log : HostOutput, EchoSink {
    using HostOutput::sendToHost;
    std::vector<std::string> events;
    void sendToHost(std::span<const uint8_t> b) override {
        events.push_back("H:" + std::string(b.begin(), b.end()));
    }
    void echo(std::span<const uint8_t> b) override {
        events.push_back("E:" + std::string(b.begin(), b.end()));
    }
    // The LF added by CR-to-CRLF is echoed through this separate call, not echo(), so the log can
    // tell it apart from a typed LF.
    void echoAddedLineFeed() override { events.push_back("D:\n"); }
};

struct Rig {
    SessionEntry entry;
    Log log;
    // The one Log object serves as both the host output and the echo sink.
    TypedSender sender{entry, log, &log};
    Rig() { sender.setConnected(true); }
};

TEST(TypedSender, WithoutEchoOneWrite) {
    Rig rig;
    rig.entry.cr_to_crlf_outbound = 1;
    rig.sender.sendTyped("ab\rc");
    // Without echo the expanded text is one write: "ab\rc" becomes "ab\r\nc".
    EXPECT_EQ(rig.log.events, (std::vector<std::string>{"H:ab\r\nc"}));
}

TEST(TypedSender, LocalEchoFollowsEachByteOnTheWire) {
    Rig rig;
    rig.entry.local_echo = 1;
    rig.entry.cr_to_crlf_outbound = 1;
    rig.sender.sendTyped("a\r");
    // With echo, each byte is written and then echoed before the next. The added LF is the only
    // byte echoed through echoAddedLineFeed.
    EXPECT_EQ(rig.log.events,
              (std::vector<std::string>{"H:a", "E:a", "H:\r", "E:\r", "H:\n", "D:\n"}));
}

TEST(TypedSender, TransferRules) {
    struct Case {
        int protocol;
        std::vector<std::string> expected;
    };
    // During a transfer: no echo; the added LF only for the ASCII protocol.
    for (const Case& c : {Case{0, {"H:x\r\n"}}, Case{2, {"H:x\r"}}}) {
        Rig rig;
        rig.entry.local_echo = 1;
        rig.entry.cr_to_crlf_outbound = 1;
        rig.entry.transfer_protocol = static_cast<int16_t>(c.protocol);
        // In both cases the text goes out as one write and no echo event appears.
        rig.sender.setTransferActive(true);
        rig.sender.sendTyped("x\r");
        EXPECT_EQ(rig.log.events, c.expected) << "protocol " << c.protocol;
    }
}

TEST(TypedSender, NothingWhenNotConnected) {
    Rig rig;
    rig.entry.local_echo = 1;
    // Disconnected, the sender makes neither a host write nor an echo, even with local_echo set.
    rig.sender.setConnected(false);
    rig.sender.sendTyped("abc");
    EXPECT_TRUE(rig.log.events.empty());
}

}  // namespace

namespace {

TEST(TypedSender, LocalEchoReachesTheScreen) {
    SessionEntry entry;
    entry.local_echo = 1;
    entry.cr_to_crlf_outbound = 1;
    orv::net::RecordingHostOutput out;
    orv::term::Terminal terminal(entry, out, 100);
    orv::keyboard::TerminalEchoSink sink(terminal);
    TypedSender sender(entry, out, &sink);
    sender.setConnected(true);
    sender.sendTyped("hi\r");
    const std::string screen = orv::term::dumpScreen(terminal.screen());
    // The first screen row holds the echoed text, and the cursor entry checks where the echoed CR
    // and the added LF left the cursor. The host received the CR expanded to CR LF.
    EXPECT_EQ(screen.substr(0, 3), "hi\n");
    EXPECT_NE(screen.find("cursor: 2,1"), std::string::npos) << screen;
    EXPECT_EQ(std::string(out.all.begin(), out.all.end()), "hi\r\n");
}

}  // namespace
