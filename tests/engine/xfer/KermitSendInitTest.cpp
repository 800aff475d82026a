/*
 * Tests the send-init exchange. senderInit builds the sender's parameter string from KermitOptions
 * and a timeout. takePeer folds a peer's send-init or answer into KermitParams, and receiverAck
 * builds the receiver's answer from the peer's string and those params. KermitParams::initial
 * comes first, then takePeer, with true when acting as receiver and false as sender. The inputs
 * are C-Kermit's own strings and malformed ones, and every answer must stay printable and at most
 * 13 bytes long.
 */
#include <gtest/gtest.h>

#include "KermitTestSupport.h"
#include "xfer/KermitSendInit.h"

namespace orv::xfer::test {
namespace {

using namespace kermit;

// C-Kermit's send-init data and a default receiver's answer (peers README).
const Bytes kCkermitS = bytesOf("~/ @-#Y3~^>J)0___N\"U1A");
const Bytes kCkermitAck = bytesOf("~/ @-#Y3~^>J)0___J\"U1A");

// Only the packet size and the eighth-bit prefix flag differ from the default KermitOptions.
KermitOptions opts(int size, bool prefix = false) {
    KermitOptions o;
    o.packet_size = size;
    o.eight_bit_prefix = prefix;
    return o;
}

// Makes failures print as readable text.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Fields in order: MAXL '~' (94), TIME from the second argument ('*' 10, '/' 15), NPAD, PADC, EOL
// '-' (13), QCTL, QBIN 'N' or '&', CHKT, REPT, CAPAS '*' (long packets and attributes), WINDO,
// then MAXLX as two base-95 digits.
TEST(KermitSendInit, SenderInit) {
    EXPECT_EQ(text(senderInit(opts(1024), 10)), "~* @-#N2 * *j");  // 1024 = 10 * 95 + 74
    EXPECT_EQ(text(senderInit(opts(1024, true), 15)), "~/ @-#&2 * *j");
    // 9024 is the largest size: MAXLX '~' '~' is 94 * 95 + 94.
    EXPECT_EQ(text(senderInit(opts(9024), 10)), "~* @-#N2 * ~~");
    // At 94 or less, no long packets are offered, so the string ends after REPT and proposes check
    // type 1.
    EXPECT_EQ(text(senderInit(opts(94), 10)), "~* @-#N1 ");
    EXPECT_EQ(text(senderInit(opts(0), 10)), "~* @-#N2 * *j");  // 0 is 1024
    EXPECT_EQ(text(senderInit(opts(20), 10)), "~* @-#N1 ");     // below 65 is 65
    // Sizes above 9024 are clamped to it.
    EXPECT_EQ(opts(20000).packetSize(), 9024u);
}

TEST(KermitSendInit, ReceiverTakesCkermitsSendInit) {
    struct Case {
        KermitOptions o;
        std::string ack;
        uint32_t limit;
        bool accept_long;
        bool eight_bit;
    };
    // C-Kermit offers MAXLX 'J' ')' = 42 * 95 + 9 = 3999, so a 9024 receiver takes the peer's
    // maximum while smaller receivers keep their own. At 94, only attributes stay in CAPAS ('(' is
    // 8).
    const Case cases[] = {
        {opts(1024), "~/ @-#N2 * *j", 1024, true, false},
        {opts(1024, true), "~/ @-#&2 * *j", 1024, true, true},
        {opts(9024), "~/ @-#N2 * J)", 3999, true, false},  // the peer's own maximum
        {opts(94), "~/ @-#N2 (", 94, false, false},        // attributes only
    };
    for (const auto& c : cases) {
        KermitParams p = KermitParams::initial(c.o);
        // true: the params are taken as the receiver of a send-init.
        takePeer(p, kCkermitS, true, c.o);
        EXPECT_EQ(p.time_s, 15);
        EXPECT_EQ(p.npad, 0);
        EXPECT_EQ(p.eol, 13);
        EXPECT_EQ(p.check_type, 2);  // 3 is answered with 2
        EXPECT_TRUE(p.attributes);
        EXPECT_EQ(p.send_limit, c.limit) << c.ack;
        EXPECT_EQ(p.accept_long, c.accept_long) << c.ack;
        EXPECT_EQ(p.quoting.eight_bit, c.eight_bit) << c.ack;
        EXPECT_EQ(text(receiverAck(kCkermitS, p)), c.ack);
    }
}

TEST(KermitSendInit, SenderTakesCkermitsAnswer) {
    KermitOptions o = opts(9024, true);
    KermitParams p = KermitParams::initial(o);
    // false: the params are taken as the sender reading the receiver's answer, whose MAXLX of 3999
    // lies below our 9024.
    takePeer(p, kCkermitAck, false, o);
    EXPECT_TRUE(p.send_long);
    EXPECT_EQ(p.send_limit, 3999u);
    EXPECT_EQ(p.check_type, 2);
    EXPECT_TRUE(p.quoting.eight_bit);  // "Y" agrees to our "&"
    EXPECT_EQ(p.quoting.qbin, '&');
    EXPECT_TRUE(p.attributes);
    EXPECT_EQ(p.time_s, 15);
    // Our short send-init offered nothing long: the answer's capabilities are not used.
    KermitOptions s = opts(94);
    KermitParams q = KermitParams::initial(s);
    takePeer(q, kCkermitAck, false, s);
    EXPECT_FALSE(q.send_long);
    EXPECT_FALSE(q.attributes);
    EXPECT_EQ(q.send_limit, 94u);
    EXPECT_EQ(q.check_type, 1);  // we proposed 1, the answer says 3: both use 1
}

TEST(KermitSendInit, AbsurdParametersMadeSane) {
    struct Case {
        const char* name;
        std::string data;
        bool prefix;
        std::function<void(const KermitParams&)> check;
    };
    // Each case gives a send-init data field, possibly cut short, and whether eighth-bit prefixing
    // is enabled here. Missing fields take defaults and out-of-range ones are replaced.
    const Case cases[] = {
        {"empty", "", true,
         [](const KermitParams& p) {
             // With nothing given, every field stays at its default.
             EXPECT_EQ(p.send_limit, 80u);
             EXPECT_EQ(p.time_s, 10);
             EXPECT_FALSE(p.quoting.eight_bit);
             EXPECT_EQ(p.check_type, 1);
         }},
        {"MAXL 0", " ", false, [](const KermitParams& p) { EXPECT_EQ(p.send_limit, 80u); }},
        {"MAXL 1", "!", false, [](const KermitParams& p) { EXPECT_EQ(p.send_limit, 20u); }},
        {"MAXL a control byte", "\x05", false,
         [](const KermitParams& p) { EXPECT_EQ(p.send_limit, 80u); }},
        {"TIME 0", "~ ", false, [](const KermitParams& p) { EXPECT_EQ(p.time_s, 10); }},
        {"TIME 75", "~k", false, [](const KermitParams& p) { EXPECT_EQ(p.time_s, 60); }},
        {"TIME 60", "~\\", false, [](const KermitParams& p) { EXPECT_EQ(p.time_s, 60); }},
        {"pads", "~*#J", false,
         [](const KermitParams& p) {
             // NPAD '#' is 3 and PADC 'J' is a control-encoded LF (0x4A with bit 6 flipped); pads
             // that decode to SOH or to a printable byte become NUL instead.
             EXPECT_EQ(p.npad, 3);
             EXPECT_EQ(p.padc, 0x0A);
         }},
        {"pads of SOH", "~*#A", false, [](const KermitParams& p) { EXPECT_EQ(p.padc, 0); }},
        {"printable pads", "~*#a", false, [](const KermitParams& p) { EXPECT_EQ(p.padc, 0); }},
        {"EOL printable", "~* @A", false, [](const KermitParams& p) { EXPECT_EQ(p.eol, 13); }},
        {"EOL SOH", "~* @!", false, [](const KermitParams& p) { EXPECT_EQ(p.eol, 13); }},
        {"EOL LF", "~* @*", false, [](const KermitParams& p) { EXPECT_EQ(p.eol, 10); }},
        {"QCTL blank", "~* @- ", false,
         [](const KermitParams& p) { EXPECT_EQ(p.quoting.qctl, '#'); }},
        {"QCTL other", "~* @-%", false,
         [](const KermitParams& p) { EXPECT_EQ(p.quoting.qctl, '%'); }},
        {"QBIN equal to QCTL", "~* @-##", true,
         [](const KermitParams& p) { EXPECT_FALSE(p.quoting.eight_bit); }},
        {"QBIN other", "~* @-#%", true,
         [](const KermitParams& p) {
             // A distinct QBIN is adopted only when prefixing is enabled here. One equal to QCTL,
             // a blank, or any QBIN while prefixing is off leaves it disabled.
             EXPECT_TRUE(p.quoting.eight_bit);
             EXPECT_EQ(p.quoting.qbin, '%');
         }},
        {"QBIN blank", "~* @-# ", true,
         [](const KermitParams& p) { EXPECT_FALSE(p.quoting.eight_bit); }},
        {"QBIN asked, prefixing off here", "~* @-#&", false,
         [](const KermitParams& p) { EXPECT_FALSE(p.quoting.eight_bit); }},
        {"CHKT 5", "~* @-#N5", false, [](const KermitParams& p) { EXPECT_EQ(p.check_type, 1); }},
        {"long without MAXLX", "~* @-#N2 \"", false,
         [](const KermitParams& p) {
             // CAPAS '"' (2) asks for long packets; with MAXLX absent or zero, the limit is 500.
             EXPECT_TRUE(p.accept_long);
             EXPECT_EQ(p.send_limit, 500u);
         }},
        {"MAXLX 0", "~* @-#N2 \"   ", false,
         [](const KermitParams& p) { EXPECT_EQ(p.send_limit, 500u); }},
        {"CAPAS continued", "~* @-#N2 +!  J)", false,
         [](const KermitParams& p) {
             // CAPAS '+' (11) has the continuation bit, so '!' is a second CAPAS byte. WINDO then
             // follows, and MAXLX 'J' ')' = 3999 is bounded by our own 1024. When every CAPAS byte
             // continues, no MAXLX is reached and 500 applies.
             EXPECT_TRUE(p.accept_long);
             EXPECT_TRUE(p.attributes);
             EXPECT_EQ(p.send_limit, 1024u);
         }},
        {"CAPAS all continuation", "~* @-#N2 ###", false,
         [](const KermitParams& p) { EXPECT_EQ(p.send_limit, 500u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KermitOptions o = opts(1024, c.prefix);
        KermitParams p = KermitParams::initial(o);
        takePeer(p, bytesOf(c.data), true, o);
        c.check(p);
        // Whatever came, the answer is printable and never longer than 13.
        Bytes ack = receiverAck(bytesOf(c.data), p);
        EXPECT_LE(ack.size(), 13u);
        for (uint8_t b : ack) EXPECT_TRUE(b >= 32 && b <= 126) << int(b);
    }
}

}  // namespace
}  // namespace orv::xfer::test
