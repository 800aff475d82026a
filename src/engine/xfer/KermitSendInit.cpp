/*
 * Builds and reads the parameter strings of the Kermit send-init exchange. Each field sits at a
 * fixed index: 0 MAXL, 1 TIME, 2 NPAD, 3 PADC, 4 EOL, 5 QCTL, 6 QBIN, 7 CHKT, 9 CAPAS, with MAXLX
 * after the capability bytes. printable reads a field as a number, or -1 when it is missing.
 * takePeer clamps the peer's values into KermitParams, and receiverAck answers an "S" from what
 * takePeer left.
 */
#include "xfer/KermitSendInit.h"

#include <algorithm>

namespace orv::xfer {

using namespace kermit;

namespace {

constexpr uint32_t kMinLimit = 20;
constexpr uint32_t kDefaultMaxl = 80;      // a blank MAXL
constexpr uint32_t kDefaultLongMax = 500;  // long packets agreed without a MAXLX

int printable(std::span<const uint8_t> d, size_t i) {
    if (i >= d.size() || d[i] < 32 || d[i] > 126) return -1;
    return unchar(d[i]);
}

uint32_t maxlOf(std::span<const uint8_t> d) {
    int v = printable(d, 0);
    // A missing, blank or non-printable MAXL means 80. Smaller values are raised to 20, so '(' (8)
    // gives 20.
    if (v <= 0) return kDefaultMaxl;
    return std::max<uint32_t>(uint32_t(v), kMinLimit);
}

}  // namespace

KermitParams KermitParams::initial(const KermitOptions& o) {
    KermitParams p;
    p.time_s = o.timeout();
    p.quoting.eight_bit = o.eight_bit_prefix;
    return p;
}

namespace kermit {

std::vector<uint8_t> senderInit(const KermitOptions& o, int time_s) {
    uint32_t size = o.packetSize();
    std::vector<uint8_t> d = {
        '~', tochar(time_s), ' ', ctl(0), tochar(13), '#', uint8_t(o.eight_bit_prefix ? '&' : 'N')};
    // The long form adds CHKT '2', a blank REPT, CAPAS tochar(2 | 8) = '*' offering long packets
    // and attributes, a blank WINDO, then MAXLX. Example: 1024 gives tochar(10) and tochar(74).
    if (size > 94) {
        d.insert(d.end(),
                 {'2', ' ', tochar(2 | 8), ' ', tochar(int(size / 95)), tochar(int(size % 95))});
    } else {
        d.insert(d.end(), {'1', ' '});
    }
    return d;
}

void takePeer(KermitParams& p, std::span<const uint8_t> d, bool from_s, const KermitOptions& o) {
    size_t len = d.size();
    p.send_limit = maxlOf(d);
    if (len > 1) {
        int t = printable(d, 1);
        p.time_s = t <= 0 ? 10 : std::min(t, 60);
    }
    if (len > 2) p.npad = std::max(printable(d, 2), 0);
    if (len > 3) {
        // A pad must be a control byte, and never the MARK.
        uint8_t pad = ctl(d[3]);
        p.padc = (pad < 32 || pad == 127) && pad != kMark ? pad : 0;
    }
    if (len > 4) {
        int e = printable(d, 4);
        // EOL must be a control byte from 2 to 31; anything else means carriage return (13).
        p.eol = e >= 2 && e < 32 ? uint8_t(e) : 13;
    }
    // QCTL is the prefix the peer's own data will carry; a sender keeps the "#" it announced.
    if (len > 5 && from_s) p.quoting.qctl = isPrefixChar(d[5]) ? d[5] : '#';
    if (len > 6) {
        uint8_t q = d[6];
        // Eighth-bit prefixing needs both our option and a usable QBIN. 'Y' or '&' mean '&', and
        // any other prefix character is taken as sent.
        if (!o.eight_bit_prefix || q == 'N') {
            p.quoting.eight_bit = false;
        } else if (q == 'Y' || q == '&') {
            p.quoting.eight_bit = true;
            p.quoting.qbin = '&';
        } else {
            p.quoting.eight_bit = isPrefixChar(q);
            p.quoting.qbin = q;
        }
    } else {
        p.quoting.eight_bit = false;
    }
    // A QBIN equal to QCTL would make every prefix ambiguous: no eighth-bit prefixing then.
    if (p.quoting.eight_bit && p.quoting.qbin == p.quoting.qctl) p.quoting.eight_bit = false;
    // A CHKT of '3' is taken as 2, and a missing CHKT keeps the type already in p.
    if (len > 7) p.check_type = d[7] == '2' || d[7] == '3' ? 2 : 1;
    // Our send-init proposed a type; an answer that differs leaves both sides with type 1.
    if (!from_s && p.check_type != (o.packetSize() > 94 ? 2 : 1)) p.check_type = 1;

    bool long_packets = false, windows = false;
    p.attributes = false;
    if (len > 9) {
        size_t i = 9;
        int caps = printable(d, i);
        if (caps > 0) {
            long_packets = (caps & 2) != 0;
            p.attributes = (caps & 8) != 0;
            windows = (caps & 4) != 0;
        }
        while (i < len && (printable(d, i) & 1) && printable(d, i) > 0) ++i;
        if (long_packets) {
            int x1 = printable(d, i + 2), x2 = printable(d, i + 3);
            uint32_t n = x1 >= 0 && x2 >= 0 ? uint32_t(x1 * 95 + x2) : 0;
            // Example: MAXLX 10 and 74 give 1024. A missing or zero MAXLX means 500, and the
            // result is kept between 20 and our packet size.
            if (n == 0) n = kDefaultLongMax;
            p.send_limit = std::max(std::min(n, o.packetSize()), kMinLimit);
        }
    }
    (void)windows;  // noted, not used
    if (from_s) {
        // Long packets are only worth taking when they can be longer than normal ones.
        p.accept_long = long_packets && p.send_limit >= 95;
        if (!long_packets) p.send_limit = std::min<uint32_t>(p.send_limit, 94);
    } else {
        p.send_long = long_packets && o.packetSize() > 94;
        // Without long packets the ACK's plain MAXL applies, capped at 94. Attributes are dropped
        // when our send-init did not offer them.
        if (!p.send_long) p.send_limit = std::min<uint32_t>(maxlOf(d), 94);
        if (o.packetSize() <= 94) p.attributes = false;
    }
}

std::vector<uint8_t> receiverAck(std::span<const uint8_t> peer, const KermitParams& p) {
    // The ACK's MAXL and TIME echo the peer's own values, clamped as in takePeer. CAPAS announces
    // only what p accepts.
    uint32_t maxl = std::min<uint32_t>(maxlOf(peer), 94);
    int t = printable(peer, 1);
    std::vector<uint8_t> d = {tochar(int(maxl)),
                              tochar(t <= 0 ? 10 : std::min(t, 60)),
                              tochar(p.npad),
                              ctl(p.padc),
                              tochar(p.eol),
                              p.quoting.qctl,
                              uint8_t(p.quoting.eight_bit ? p.quoting.qbin : 'N'),
                              uint8_t('0' + p.check_type),
                              ' ',
                              tochar((p.accept_long ? 2 : 0) + (p.attributes ? 8 : 0))};
    if (p.accept_long && p.send_limit >= 95)
        d.insert(d.end(), {' ', tochar(int(p.send_limit / 95)), tochar(int(p.send_limit % 95))});
    return d;
}

}  // namespace kermit
}  // namespace orv::xfer
