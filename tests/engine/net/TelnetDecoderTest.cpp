// Telnet decoding for a consumer of plain data, and the encoding of data bound for the host. Every
// table is fed whole, one byte at a time and at random splits: the results must not differ.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "book/SessionEntry.h"
#include "net/HostOutput.h"
#include "net/TelnetDataOutput.h"
#include "net/TelnetDecoder.h"
#include "net/TelnetHandler.h"

using orv::book::SessionEntry;
using orv::net::RecordingHostOutput;
using orv::net::TelnetDecoder;
using orv::net::TelnetHandler;
using Bytes = std::vector<uint8_t>;
using namespace std::string_literals;

namespace {

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Rig {
    SessionEntry entry;
    RecordingHostOutput out;
    TelnetHandler telnet{entry, out};
    TelnetDecoder decoder{telnet};
    Bytes data;
    Rig() { orv::book::setText(entry.terminal_id, "vt100"); }
    void feed(const Bytes& b) { decoder.decode(b, data); }
};

// Feeds the host's bytes in pieces cut at the given sizes (0 = the rest).
void feedSplit(Rig& rig, const Bytes& host, const std::vector<size_t>& cuts) {
    size_t at = 0;
    for (size_t cut : cuts) {
        const size_t n = std::min(cut == 0 ? host.size() - at : cut, host.size() - at);
        rig.feed(Bytes(host.begin() + long(at), host.begin() + long(at + n)));
        at += n;
    }
    if (at < host.size()) rig.feed(Bytes(host.begin() + long(at), host.end()));
}

struct DecodeCase {
    const char* name;
    std::string before;  // negotiation that sets up the state, fed first
    std::string host;
    bool nvt;
    std::string data;
    std::string reply;  // answers to host (the part after `before`)
};

const DecodeCase kCases[] = {
    {"plain data passes", ""s, "abc\r\ndef"s, true, "abc\r\ndef"s, ""s},
    {"IAC IAC is one 255", ""s,
     "a\xff\xff"
     "b\xff\xff\xff\xff"s,
     true,
     "a\xff"
     "b\xff\xff"s,
     ""s},
    {"commands are answered, not delivered", ""s,
     "a\xff\xfd\x18"
     "b\xff\xfb\x05"
     "c\xff\xf6"s,
     true, "abc", "\xff\xfb\x18\xff\xfe\x05\xff\xf1"s},
    {"a subnegotiation is skipped", ""s,
     "x\xff\xfa\x20"
     "abc\xff\xff"
     "d\xff\xf0y"s,
     true, "xy"s, ""s},
    {"terminal-type SEND is answered at its end", ""s, "\xff\xfa\x18\x01\xff\xf0z"s, true, "z"s,
     "\xff\xfa\x18\x00vt100\xff\xf0"s},
    {"CR NUL is CR while the host is not binary", ""s, "a\r\0b\r\nc\r\0\r\0"s, true,
     "a\rb\r\nc\r\r"s, ""s},
    {"NUL only after CR is dropped", ""s, "\0a\0\r\0\0"s, true, "\0a\0\r\0"s, ""s},
    {"a command between CR and NUL keeps the rule", ""s, "a\r\xff\xf1\0b"s, true, "a\rb"s, ""s},
    {"CR NUL kept with the rule off", ""s, "a\r\0b"s, false, "a\r\0b"s, ""s},
    {"CR NUL kept while the host sends binary", "\xff\xfb\x00"s, "a\r\0b"s, true, "a\r\0b"s, ""s},
    {"CR NUL and IAC IAC in turn", ""s,
     "a\r\0b\xff\xff"
     "c\r\0d\xff\xff\r"s,
     true,
     "a\rb\xff"
     "c\rd\xff\r"s,
     ""s},
    {"the rule again once the host stops binary", "\xff\xfb\x00"s,
     "a\r\0b\xff\xfc\x00"
     "c\r\0d"s,
     true, "a\r\0bc\rd"s, "\xff\xfe\x00"s},
    {"IAC inside SB payload escaped", ""s,
     "\xff\xfa\x01\xff\xff\xff\xf0"
     "ok"s,
     true, "ok"s, ""s},
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class TelnetDecoderCase : public testing::TestWithParam<DecodeCase> {};

TEST_P(TelnetDecoderCase, SameResultInAnySplit) {
    const DecodeCase& c = GetParam();
    const Bytes host = bytes(c.host);
    std::mt19937 rng(7);
    std::vector<std::vector<size_t>> splits = {{0}, std::vector<size_t>(host.size(), 1)};
    for (int i = 0; i < 20; ++i) {
        std::vector<size_t> cuts;
        for (size_t at = 0; at < host.size();) {
            const size_t n = 1 + rng() % 4;
            cuts.push_back(n);
            at += n;
        }
        splits.push_back(cuts);
    }
    for (const auto& cuts : splits) {
        Rig rig;
        rig.decoder.setNvtReceive(c.nvt);
        Bytes ignored;
        rig.decoder.decode(bytes(c.before), ignored);
        rig.out.all.clear();
        feedSplit(rig, host, cuts);
        EXPECT_EQ(rig.data, bytes(c.data)) << cuts.size() << " pieces";
        EXPECT_EQ(rig.out.all, bytes(c.reply)) << cuts.size() << " pieces";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TelnetDecoderCase, testing::ValuesIn(kCases));

// Each direction of BINARY on its own. The host's DO BINARY is answered with WILL BINARY even
// when our own DO BINARY (telnet_binary set) has already made the host's side binary.
TEST(TelnetDecoder, BinaryDirectionsAreSeparateAndDoBinaryIsAnswered) {
    Rig rig;
    rig.entry.telnet_binary = 1;
    rig.telnet.sendOpeningRequests();
    rig.out.all.clear();
    rig.feed(bytes("\xff\xfb\x00"s));  // WILL BINARY: the answer to our DO
    EXPECT_TRUE(rig.telnet.hostSendsBinary());
    EXPECT_FALSE(rig.telnet.weSendBinary());
    EXPECT_TRUE(rig.out.all.empty());
    rig.feed(bytes("\xff\xfd\x00"s));  // DO BINARY
    EXPECT_EQ(rig.out.all, bytes("\xff\xfb\x00"s));
    EXPECT_TRUE(rig.telnet.weSendBinary());
    rig.feed(bytes("\xff\xfd\x00"s));  // already so: not answered again
    EXPECT_EQ(rig.out.all, bytes("\xff\xfb\x00"s));
    rig.feed(bytes("\xff\xfc\x00"s));  // WONT BINARY: the host sends NVT again
    EXPECT_FALSE(rig.telnet.hostSendsBinary());
    EXPECT_TRUE(rig.telnet.weSendBinary());
}

TEST(TelnetEncoding, DoublesIacAndSendsCrAsCrNulOutsideBinary) {
    Bytes out;
    orv::net::appendTelnetData(bytes("a\xff\r\nb\r"s), true, out);
    EXPECT_EQ(out, bytes("a\xff\xff\r\0\nb\r\0"s));
    out.clear();
    orv::net::appendTelnetData(bytes("a\xff\r\n"s), false, out);
    EXPECT_EQ(out, bytes("a\xff\xff\r\n"s));
    out.clear();
    orv::net::appendTelnetData(bytes("\r\r\xff\xff\rx"s), true, out);
    EXPECT_EQ(out, bytes("\r\0\r\0\xff\xff\xff\xff\r\0x"s));

    RecordingHostOutput raw;
    orv::net::TelnetDataOutput data(raw);
    data.sendToHost(bytes("x\xffy\r"s));
    data.setTelnet(false);
    data.sendToHost(bytes("\xff"s));
    ASSERT_EQ(raw.writes.size(), 2u);  // one write each
    EXPECT_EQ(raw.writes[0], bytes("x\xff\xffy\r"s));
    EXPECT_EQ(raw.writes[1], bytes("\xff"s));
}

}  // namespace
