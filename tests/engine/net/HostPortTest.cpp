#include <gtest/gtest.h>

#include "net/HostPort.h"

using orv::net::formatHostPort;
using orv::net::HostPort;
using orv::net::parseHostPort;

namespace {

TEST(HostPort, TypedForms) {
    const struct {
        const char* text;
        HostPort want;
    } good[] = {
        {"example.org", {"example.org", 0, false, ""}},
        {"  10.0.0.1:2323 ", {"10.0.0.1", 2323, false, ""}},
        {"[::1]:2323", {"::1", 2323, false, ""}},
        {"[fe80::1%lo]", {"fe80::1%lo", 0, false, ""}},
        {"::1", {"::1", 0, false, ""}},  // bare IPv6: no port
        {"telnet://bbs.example.org:23/", {"bbs.example.org", 23, false, ""}},
        {"host:65535", {"host", 65535, false, ""}},
        {"ssh://example.org", {"example.org", 0, true, ""}},
        {"SSH://pat@[::1]:2222/", {"::1", 2222, true, "pat"}},
        {"ssh://pat@box:22", {"box", 22, true, "pat"}},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        const auto hp = parseHostPort(c.text);
        ASSERT_TRUE(hp);
        EXPECT_EQ(*hp, c.want);
        EXPECT_EQ(parseHostPort(formatHostPort(*hp)), hp);  // the recent-hosts form reads back
    }
    for (const char* bad :
         {"", "  ", "host:", "host:0", "host:65536", "host:23x", "[::1", "[::1]x", "[]:23",
          "two words", ":23", "a/b", "ssh://", "ssh://pat@", "ssh://@host", "ssh://a b@host"}) {
        SCOPED_TRACE(bad);
        std::string why;
        EXPECT_FALSE(parseHostPort(bad, &why));
        // Every refusal must also fill the out-parameter with an explanation.
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
