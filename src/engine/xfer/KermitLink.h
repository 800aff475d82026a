#pragma once
// What both Kermit engines share: the agreed parameters, the packet reader, the encoding of
// data, and the sending of packets (pads, packet and end-of-line byte in one write), the last
// of which is kept to be sent again.

#include <cstdint>
#include <span>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/KermitOptions.h"
#include "xfer/KermitPacket.h"
#include "xfer/KermitSendInit.h"

namespace orv::xfer {

class KermitLink {
  public:
    // Packets may exceed the length we announced by this much (C-Kermit sends one byte more).
    static constexpr size_t kLengthSlack = 4;

    KermitLink(net::HostOutput& out, const KermitOptions& options);

    // Back to the defaults of a new transfer; the reader hunts for a packet.
    void reset();
    // The parameters have been agreed: the block check, the reader and the encoding follow them.
    // receiving: we announced the send limit as our own maximum.
    void agreed(bool receiving);

    KermitParams& params() { return params_; }
    const KermitParams& params() const { return params_; }
    kermit::PacketReader& reader() { return reader_; }

    void send(uint8_t seq, uint8_t type, std::span<const uint8_t> data, bool long_packet = false);
    void resendLast();
    // Bytes that are no packet, in one write.
    void sendRaw(std::span<const uint8_t> bytes) { out_.sendToHost(bytes); }
    // The last ACK again (the peer has sent the packet it answered once more).
    void resendAck();
    // Appends the encoding of bytes to out.
    void encode(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) const {
        for (uint8_t b : bytes) kermit::encodeByte(out, b, params_.quoting);
    }
    void decode(std::span<const uint8_t> data, std::vector<uint8_t>& out) const {
        kermit::decode(data, params_.quoting, out);
    }

  private:
    net::HostOutput& out_;
    KermitOptions options_;
    KermitParams params_;
    kermit::PacketReader reader_;
    std::vector<uint8_t> last_;
    std::vector<uint8_t> last_ack_;
    int check_type_ = 1;  // in use: 1 until the parameters are agreed
};

}  // namespace orv::xfer
