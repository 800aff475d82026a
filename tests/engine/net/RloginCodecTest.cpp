#include <gtest/gtest.h>

#include <vector>

#include "net/RloginCodec.h"

using orv::net::RecordingHostOutput;
using orv::net::RloginCodec;
namespace ports = orv::net::rlogin_ports;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

const Bytes kWindow24x80{255, 255, 115, 115, 0, 24, 0, 80, 2, 128, 1, 224};

TEST(RloginCodec, StartupIsFourWrites) {
    RecordingHostOutput out;
    RloginCodec(out).sendStartup("alice", "bob", "vt100");
    EXPECT_EQ(out.writes, (std::vector<Bytes>{{0},
                                              text(std::string_view("alice\0", 6)),
                                              text(std::string_view("bob\0", 4)),
                                              text(std::string_view("vt100/9600\0", 11))}));
    RecordingHostOutput noLocal;
    RloginCodec(noLocal).sendStartup("", "bob", "vt100");
    EXPECT_EQ(noLocal.writes[1], text(std::string_view("bob\0", 4)));
}

TEST(RloginCodec, UrgentBytes) {
    RecordingHostOutput out;
    RloginCodec codec(out);
    codec.setWindowSize(24, 80);
    codec.urgent(0x02);
    codec.urgent(0x01);
    EXPECT_TRUE(out.writes.empty());
    EXPECT_FALSE(codec.rawMode());
    codec.urgent(0x10);
    EXPECT_TRUE(codec.rawMode());
    codec.urgent(0x20);
    EXPECT_FALSE(codec.rawMode());
    codec.urgent(0x12);  // flags combine: flush output and raw mode
    EXPECT_TRUE(codec.rawMode());
    codec.urgent(0x20);

    EXPECT_FALSE(codec.windowSizeReporting());
    codec.urgent(0x80);
    EXPECT_TRUE(codec.windowSizeReporting());
    EXPECT_EQ(out.all, kWindow24x80);
    EXPECT_EQ(out.writes.size(), 1u);
}

// netkit's rlogind keeps its window request bit in later control bytes until it has read our
// size: 0x80, then 0x90 (raw) and 0xA0 (cooked). The size is sent once; the flow bits still count.
TEST(RloginCodec, StaleWindowBitWithAFlowChangeIsNotAnsweredTwice) {
    RecordingHostOutput out;
    RloginCodec codec(out);
    codec.setWindowSize(24, 80);
    codec.urgent(0x80);
    codec.urgent(0x90);
    EXPECT_TRUE(codec.rawMode());
    codec.urgent(0xA0);
    EXPECT_FALSE(codec.rawMode());
    EXPECT_EQ(out.all, kWindow24x80);
    codec.urgent(0x80);  // a plain request is always answered
    EXPECT_EQ(out.writes.size(), 2u);
}

TEST(RloginCodec, ResizeReportedOnlyWhileReporting) {
    RecordingHostOutput out;
    RloginCodec codec(out);
    codec.resized(30, 132);
    EXPECT_TRUE(out.all.empty());
    codec.urgent(0x80);
    out.all.clear();
    codec.resized(24, 80);
    EXPECT_EQ(out.all, kWindow24x80);
    codec.reset();
    EXPECT_FALSE(codec.windowSizeReporting());
}

// rsh-redone sends the window request twice; the first may be left in the data right before the
// mark of the second.
TEST(RloginCodec, InlineUrgentByteBeforeTheMark) {
    struct Case {
        const char* name;
        Bytes data;
        std::optional<std::size_t> mark;
        Bytes shown;
        std::size_t windowMessages;
    };
    const Case cases[] = {
        {"StaleRequestAtMark", {0x00, 0x80}, 2, {0x00}, 1},
        {"StaleRequestMidRead", {0x00, 0x80, 'a', 'b'}, 2, {0x00, 'a', 'b'}, 1},
        {"StaleRawMode", {'x', 0x10}, 2, {'x'}, 0},
        {"NoMarkKeeps0x80", {0x00, 0x80}, std::nullopt, {0x00, 0x80}, 0},
        {"OrdinaryByteAtMark", {'a', 'b'}, 2, {'a', 'b'}, 0},
        {"MarkAtStart", {0x80, 'a'}, 0, {0x80, 'a'}, 0},
        {"MarkPastRead", {0x80}, 5, {0x80}, 0},
    };
    for (const Case& c : cases) {
        RecordingHostOutput out;
        RloginCodec codec(out);
        Bytes data = c.data;
        data.resize(codec.takeData(data, c.mark));
        EXPECT_EQ(data, c.shown) << c.name;
        EXPECT_EQ(out.writes.size(), c.windowMessages) << c.name;
    }
    // Both requests are answered: the inline one, then the one read as urgent data.
    RecordingHostOutput out;
    RloginCodec codec(out);
    Bytes data{0x00, 0x80};
    data.resize(codec.takeData(data, data.size()));
    codec.urgent(0x80);
    EXPECT_EQ(data, Bytes{0x00});
    EXPECT_EQ(out.writes.size(), 2u);
}

TEST(RloginPorts, FromPrivilegedDownward) {
    EXPECT_EQ(ports::kFirst, 1023);
    EXPECT_EQ(ports::nextAfterInUse(1023), 1022);
    EXPECT_EQ(ports::nextAfterInUse(2), 1);
    EXPECT_EQ(ports::nextAfterInUse(1), std::nullopt);
    EXPECT_EQ(ports::nextAfterAsyncInUse(1023), 1022);
    EXPECT_EQ(ports::nextAfterAsyncInUse(1), 1023);
}

}  // namespace
