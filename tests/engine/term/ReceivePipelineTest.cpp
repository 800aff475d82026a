// The receive pipeline: bytes to the terminal or to a consumer of plain data, and the terminal's
// ZMODEM auto-start, in every split of the host's stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../SingleByteEntry.h"
#include "book/SessionEntry.h"
#include "net/HostOutput.h"
#include "net/TelnetHandler.h"
#include "term/ReceivePipeline.h"
#include "term/Terminal.h"
#include "xfer/ZmodemFrame.h"

using orv::book::SessionEntry;
using orv::net::RecordingHostOutput;
using orv::term::ReceivePipeline;
using orv::term::Terminal;
using Bytes = std::vector<uint8_t>;
using namespace std::string_literals;

namespace {

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes hexHeader(int type) {
    Bytes h;
    orv::xfer::zm::Writer().hexHeader(h, type, orv::xfer::zm::Header{});
    return h;
}

struct Consumer : orv::term::ReceiveConsumer {
    Bytes got;
    void hostData(std::span<const uint8_t> d) override {
        got.insert(got.end(), d.begin(), d.end());
    }
};

struct Rig {
    SessionEntry entry = orv::test::singleByteEntry();
    RecordingHostOutput out;
    Terminal term{entry, out, 100};
    ReceivePipeline pipe{entry, term, out};
    Consumer consumer;
    uint64_t now = 1000;
    Rig() {
        term.setNetworkSession(true);
        pipe.setAutoStart(true);
    }
    void push(const Bytes& b) { pipe.receive(b, now); }
    std::string row(int r) const {
        const auto& l = term.screen().line(term.screen().slotOfRow(r));
        return std::string(l.text.begin(), l.text.begin() + l.length);
    }
};

// A transfer's consumer gets the data only: commands answered, IAC IAC as 255, CR NUL as CR.
TEST(ReceivePipeline, ConsumerGetsDecodedDataAndTerminalSeesNothing) {
    Rig rig;
    rig.push(bytes("hi "));
    rig.pipe.setConsumer(&rig.consumer);
    rig.push(
        bytes("a\xff\xff\xff\xfd\x01"
              "b\r\0c\xff"s));
    rig.push(
        bytes("\xfb\x03"
              "d"s));
    EXPECT_EQ(rig.consumer.got, bytes("a\xff"
                                      "b\rcd"s));
    EXPECT_EQ(rig.out.all, bytes("\xff\xfc\x01\xff\xfd\x03"s));  // WONT ECHO, DO SGA
    EXPECT_EQ(rig.row(0), "hi ");
    rig.pipe.setConsumer(nullptr);
    rig.push(bytes("back\xff\xff"s));
    EXPECT_EQ(rig.row(0), "hi back\xff");
}

// A consumer's bytes that were not used go back to the terminal as they were received.
TEST(ReceivePipeline, GiveBackShowsDecodedDataIncluding255) {
    Rig rig;
    rig.pipe.giveBack(bytes("x\xffy"s));
    EXPECT_EQ(rig.row(0), "x\xffy");
    EXPECT_TRUE(rig.out.all.empty());
}

// "rz\r" with the NVT's CR NUL, then a ZRQINIT, then data: in every split, the start is found
// once, the receiver's bytes from ZPAD on (without the NULs) reach the consumer in order, and the
// terminal shows only what came before.
TEST(ReceivePipeline, ZmodemAutoStartInEverySplit) {
    Bytes zrq = hexHeader(orv::xfer::zm::ZRQINIT);  // ends CR 0x8a XON
    Bytes onWire = bytes("rz\r\0"s);
    Bytes wanted;
    for (uint8_t b : zrq) {
        onWire.push_back(b);
        wanted.push_back(b);
        if (b == '\r') onWire.push_back(0);
    }
    const Bytes tail = bytes("\x01\xff\xff\r\0z"s);
    onWire = cat(onWire, tail);
    wanted = cat(wanted, bytes("\x01\xff\rz"s));
    for (size_t cut = 0; cut <= onWire.size(); ++cut) {
        for (size_t cut2 = cut; cut2 <= onWire.size(); cut2 += 5) {
            Rig rig;
            int starts = 0;
            Bytes first;
            const auto step = [&](const Bytes& part) {
                rig.push(part);
                if (rig.pipe.autoStartWaiting()) {
                    const Bytes f = rig.pipe.takeAutoStart();
                    if (!f.empty()) {
                        ++starts;
                        first = f;
                    }
                }
            };
            step(Bytes(onWire.begin(), onWire.begin() + long(cut)));
            step(Bytes(onWire.begin() + long(cut), onWire.begin() + long(cut2)));
            step(Bytes(onWire.begin() + long(cut2), onWire.end()));
            ASSERT_EQ(starts, 1) << cut << " " << cut2;
            ASSERT_TRUE(rig.pipe.autoStartWaiting());
            rig.pipe.setConsumer(&rig.consumer);
            EXPECT_EQ(cat(first, rig.consumer.got), wanted) << cut << " " << cut2;
            EXPECT_EQ(rig.row(0), "**");  // over "rz": CR without LF
            EXPECT_EQ(rig.row(1), "");
            EXPECT_TRUE(rig.out.all.empty());
        }
    }
}

// No start: a lone asterisk, a ZRINIT (the host runs a receiver), another protocol selected.
// A declined start gives its bytes back to the terminal.
TEST(ReceivePipeline, ZmodemAutoStartOutcomes) {
    {
        Rig rig;
        rig.push(
            bytes("a*\x18"
                  "B00000000000000\r\n"s));
        EXPECT_FALSE(rig.pipe.autoStartWaiting());
        EXPECT_EQ(rig.row(0), "a*B00000000000000");
    }
    {
        Rig rig;
        rig.push(cat(hexHeader(orv::xfer::zm::ZRINIT), bytes("ok")));
        EXPECT_FALSE(rig.pipe.autoStartWaiting());
        EXPECT_TRUE(rig.out.all.empty());  // ignored quietly
        EXPECT_EQ(rig.row(0), "**ok");     // the header's bytes went to the detector
    }
    {
        Rig rig;
        rig.entry.transfer_protocol = 1;
        rig.push(hexHeader(orv::xfer::zm::ZRQINIT));
        EXPECT_FALSE(rig.pipe.autoStartWaiting());
    }
    {
        Rig rig;
        rig.push(cat(hexHeader(orv::xfer::zm::ZRQINIT), bytes("xy")));
        ASSERT_TRUE(rig.pipe.autoStartWaiting());
        rig.pipe.declineAutoStart();
        EXPECT_FALSE(rig.pipe.autoStartWaiting());
        EXPECT_EQ(rig.row(0), "**B00000000000000");
        EXPECT_EQ(rig.row(1), "xy");  // the rest is shown as before
        rig.push(bytes("z"));
        EXPECT_EQ(rig.row(1), "xyz");
    }
}

// A header that never completes: the detector's input timeout, stepped by the caller's clock,
// sends a challenge, then gives up and the terminal goes on.
TEST(ReceivePipeline, ZmodemAutoStartWaitsInAStateAndTimesOut) {
    Rig rig;
    rig.push(
        bytes("**\x18"
              "B0"s));
    ASSERT_TRUE(rig.pipe.nextDeadline().has_value());
    rig.pipe.tick(*rig.pipe.nextDeadline());
    EXPECT_FALSE(rig.out.all.empty());  // ZCHALLENGE
    ASSERT_TRUE(rig.pipe.nextDeadline().has_value());
    rig.pipe.tick(*rig.pipe.nextDeadline());
    EXPECT_FALSE(rig.pipe.nextDeadline().has_value());
    EXPECT_FALSE(rig.pipe.autoStartWaiting());
    rig.push(bytes("ok"));
    EXPECT_EQ(rig.row(0), "**ok");
}

}  // namespace

namespace {

// Dropped bytes (a cancelled transfer starts clean) still have their Telnet commands read: a
// command cut by the purge does not swallow the data after it.
TEST(ReceivePipeline, DiscardedBytesKeepTheTelnetStateWhole) {
    Rig rig;
    rig.pipe.setConsumer(&rig.consumer);
    rig.pipe.discard(bytes("junk\xff\xfd"s));
    rig.push(
        bytes("\x18"
              "abc"s));
    EXPECT_EQ(rig.consumer.got, bytes("abc"));
    EXPECT_EQ(rig.out.all, bytes("\xff\xfb\x18"s));
}

}  // namespace
