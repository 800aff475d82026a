#pragma once
// The Kermit send-init exchange: the sender's "S" data, taking the peer's parameters (from its
// "S" or from the ACK to ours) and the receiver's answer. Absurd values are made sane here: a
// MAXL below 20 or missing, a TIME of 0 or above 60, an EOL that is no control byte, a QCTL that
// is no printable prefix, a QBIN equal to QCTL, block checks other than 1, 2 (and 3, taken as 2).

#include <cstdint>
#include <span>
#include <vector>

#include "xfer/KermitOptions.h"
#include "xfer/KermitPacket.h"

namespace orv::xfer {

struct KermitParams {
    uint32_t send_limit = 94;  // the longest packet the peer takes (LEN, or n of a long packet)
    int time_s = 10;           // how long to wait for the peer
    int npad = 0;
    uint8_t padc = 0;  // the pad byte as sent
    uint8_t eol = 13;
    kermit::Quoting quoting;
    int check_type = 1;
    bool send_long = false;    // we send long data packets
    bool accept_long = false;  // we take long packets (receiver: announced in our ACK)
    bool attributes = false;

    // The defaults at the start of every transfer.
    static KermitParams initial(const KermitOptions& o);
};

namespace kermit {

// Data of the sender's "S": 9 bytes, or 13 with long packets and attributes offered when the
// packet size is above 94.
std::vector<uint8_t> senderInit(const KermitOptions& o, int time_s);

// Takes the peer's parameters into p. from_s: the peer's "S" (we receive); else the ACK to our
// "S" (we send).
void takePeer(KermitParams& p, std::span<const uint8_t> data, bool from_s, const KermitOptions& o);

// Data of the receiver's ACK to the peer's "S", after takePeer: 10 bytes, 13 when the send
// limit is 95 or more and long packets are taken.
std::vector<uint8_t> receiverAck(std::span<const uint8_t> peer, const KermitParams& p);

}  // namespace kermit
}  // namespace orv::xfer
