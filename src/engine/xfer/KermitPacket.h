#pragma once
// The Kermit packet codec: character encodings, the two block checks, control and eighth-bit
// prefixing of data, packet building, and an incremental packet reader.
//
// Packet: MARK (SOH) LEN SEQ TYPE DATA CHECK, where LEN = tochar(bytes from SEQ to the end of
// the check). A long packet has LEN blank and after TYPE: LENX1 LENX2 (n = data and check bytes,
// in base 95) and HCHECK (type-1 check of LEN..LENX2). The block check covers LEN through the
// last data byte. No repeat-count prefixing is done or understood.

#include <cstdint>
#include <span>
#include <vector>

namespace orv::xfer::kermit {

inline constexpr uint8_t kMark = 0x01;
inline constexpr uint8_t tochar(int x) { return uint8_t(x + 32); }
inline constexpr int unchar(uint8_t c) { return int(c) - 32; }
inline constexpr uint8_t ctl(uint8_t c) { return uint8_t(c ^ 0x40); }
// Printable characters that may serve as a prefix (QCTL, QBIN).
inline constexpr bool isPrefixChar(uint8_t c) {
    return (c >= 33 && c <= 62) || (c >= 96 && c <= 126);
}

// Type 1: one character; type 2: two characters (12 bits).
uint8_t check1(std::span<const uint8_t> bytes);
void appendCheck(std::vector<uint8_t>& out, std::span<const uint8_t> bytes, int check_type);
inline constexpr size_t checkLength(int check_type) { return check_type == 2 ? 2 : 1; }

struct Quoting {
    uint8_t qctl = '#';
    uint8_t qbin = '&';
    bool eight_bit = false;  // eighth-bit prefixing on
    bool operator==(const Quoting&) const = default;
};

// Appends the encoding of one data byte (1 to 3 characters).
inline void encodeByte(std::vector<uint8_t>& out, uint8_t b, const Quoting& q) {
    if (q.eight_bit && (b & 0x80)) {
        out.push_back(q.qbin);
        b &= 0x7F;
    }
    uint8_t low = b & 0x7F;
    if (low < 32 || low == 127) {
        out.push_back(q.qctl);
        out.push_back(ctl(b));
    } else if (low == q.qctl || (q.eight_bit && low == q.qbin)) {
        out.push_back(q.qctl);
        out.push_back(b);
    } else {
        out.push_back(b);
    }
}
// Appends the bytes a packet's data field stands for. A prefix at the very end is dropped.
void decode(std::span<const uint8_t> in, const Quoting& q, std::vector<uint8_t>& out);

// Appends MARK through CHECK. A normal packet's data must leave LEN at most 94.
void appendPacket(std::vector<uint8_t>& out, uint8_t seq, uint8_t type,
                  std::span<const uint8_t> data, int check_type, bool long_packet);

// Reads packets from bytes arriving in any split. Bytes before a MARK are skipped; a MARK
// inside a packet starts the packet again. feed() stops after each packet or error.
class PacketReader {
  public:
    static constexpr int kPending = 0;
    static constexpr int kPacket = 1;
    static constexpr int kCheckError = -2;  // block check or header check wrong
    static constexpr int kBadPacket = -3;   // a length, sequence or type byte out of range

    // The largest long packet taken (data and check bytes); longer ones are bad packets. Normal
    // packets are at most 94 by their encoding.
    void setLimit(size_t n) { limit_ = n < 94 ? 94 : n; }
    size_t limit() const { return limit_; }
    void setCheckType(int t) { check_type_ = t; }
    // Ignore bit 7 of every byte (a 7-bit line with parity).
    void setStripParity(bool on) { strip_ = on; }
    void reset() { state_ = State::Hunt; }

    int feed(const uint8_t*& p, const uint8_t* end);

    uint8_t seq() const { return uint8_t(unchar(buf_[1])); }
    uint8_t type() const { return buf_[2]; }
    std::span<const uint8_t> data() const {
        return std::span(buf_.data() + header_, buf_.size() - header_ - check_len_);
    }

  private:
    enum class State { Hunt, Len, Seq, Type, Lenx1, Lenx2, Hcheck, Body };
    int afterHeader();
    int complete();

    State state_ = State::Hunt;
    std::vector<uint8_t> buf_;  // LEN through CHECK
    size_t need_ = 0;           // body bytes (data and check) still to come
    size_t header_ = 3;
    size_t check_len_ = 1;
    size_t limit_ = 94;
    int check_type_ = 1;
    int check_type_used_ = 1;  // of the packet being read
    bool strip_ = false;
};

}  // namespace orv::xfer::kermit
