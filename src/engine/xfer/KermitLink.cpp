/*
 * Holds the link state of one Kermit transfer. reset() goes back to the initial parameters,
 * agreed() switches the reader to the negotiated block check and limit, and send() frames each
 * packet and keeps it for resendLast(), and ACK packets also for resendAck().
 */
#include "xfer/KermitLink.h"

#include <algorithm>

namespace orv::xfer {

KermitLink::KermitLink(net::HostOutput& out, const KermitOptions& options)
    : out_(out), options_(options) {
    reset();
}

void KermitLink::reset() {
    params_ = KermitParams::initial(options_);
    check_type_ = 1;
    last_.clear();
    last_ack_.clear();
    reader_.reset();
    reader_.setCheckType(1);
    // Until the parameters are agreed, a packet may be as long as the configured size or 94,
    // whichever is larger, plus the slack.
    reader_.setLimit(std::max<size_t>(options_.packetSize(), 94) + kLengthSlack);
    // Until the parameters are agreed only printable packets come: a 7-bit peer's parity bit
    // can be ignored.
    reader_.setStripParity(true);
}

void KermitLink::agreed(bool receiving) {
    check_type_ = params_.check_type;
    reader_.setCheckType(check_type_);
    // Only a receiver changes the limit; a sender keeps the one set by reset().
    if (receiving) reader_.setLimit((params_.accept_long ? params_.send_limit : 94) + kLengthSlack);
    reader_.setStripParity(params_.quoting.eight_bit);
}

void KermitLink::send(uint8_t seq, uint8_t type, std::span<const uint8_t> data, bool long_packet) {
    last_.assign(size_t(params_.npad), params_.padc);
    kermit::appendPacket(last_, seq, type, data, check_type_, long_packet);
    last_.push_back(params_.eol);
    out_.sendToHost(last_);
    // The kept ACK survives later packets of other types, so resendAck() can repeat it after a
    // data packet has been sent.
    if (type == 'Y') last_ack_ = last_;
}

void KermitLink::resendAck() {
    if (!last_ack_.empty()) out_.sendToHost(last_ack_);
}

void KermitLink::resendLast() {
    reader_.reset();
    if (!last_.empty()) out_.sendToHost(last_);
}

}  // namespace orv::xfer
