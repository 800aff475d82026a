/*
 * Encodes and reads Kermit packets. appendPacket lays out a normal or long packet and closes it
 * with appendCheck, which uses check1 for type 1. PacketReader::feed walks arriving bytes through
 * the header states. afterHeader then sizes the body from LEN or LENX, the Body state collects it,
 * and complete compares its check with one computed over the same bytes. Each finished packet or
 * error returns the reader to Hunt.
 */
#include "xfer/KermitPacket.h"

#include <cstring>

namespace orv::xfer::kermit {

uint8_t check1(std::span<const uint8_t> bytes) {
    unsigned s = 0;
    for (uint8_t b : bytes) s += b;
    s &= 0xFFFF;
    // Folds bits 6 and 7 of the sum back into the six-bit result. Example: a sum of 300 gives (300
    // + 0) & 63 = 44, which is sent as tochar(44) = 'L'.
    return tochar(int((s + ((s >> 6) & 3)) & 63));
}

void appendCheck(std::vector<uint8_t>& out, std::span<const uint8_t> bytes, int check_type) {
    if (check_type != 2) {
        out.push_back(check1(bytes));
        return;
    }
    unsigned s = 0;
    for (uint8_t b : bytes) s += b;
    // Type 2 keeps 12 bits of the sum and sends them as two six-bit characters, high first.
    // Example: a sum of 300 gives 4 and 44, sent as '$' and 'L'.
    s &= 0xFFF;
    out.push_back(tochar(int((s >> 6) & 63)));
    out.push_back(tochar(int(s & 63)));
}

void decode(std::span<const uint8_t> in, const Quoting& q, std::vector<uint8_t>& out) {
    size_t i = 0, n = in.size();
    while (i < n) {
        uint8_t b = in[i++];
        uint8_t bit7 = 0;
        if (q.eight_bit && b == q.qbin) {
            if (i == n) break;
            bit7 = 0x80;
            b = in[i++];
        }
        if (b == q.qctl) {
            if (i == n) break;
            b = in[i++];
            uint8_t low = b & 0x7F;
            // Only a prefixed character whose low seven bits fall in 63..95 stands for a control
            // byte. So '#M' gives 'M' ^ 0x40 = 13, while '##' or '#&' keep the prefix character
            // itself.
            if (low >= 63 && low <= 95) b = ctl(b);
        }
        out.push_back(uint8_t(b | bit7));
    }
}

void appendPacket(std::vector<uint8_t>& out, uint8_t seq, uint8_t type,
                  std::span<const uint8_t> data, int check_type, bool long_packet) {
    size_t start = out.size();
    size_t clen = checkLength(check_type);
    out.push_back(kMark);
    if (long_packet) {
        // n counts data and check bytes. Example: 1000 data bytes with a type-2 check give n =
        // 1002, sent as LENX1 = tochar(10) and LENX2 = tochar(52).
        size_t n = data.size() + clen;
        out.push_back(tochar(0));
        out.push_back(tochar(seq & 63));
        out.push_back(type);
        out.push_back(tochar(int(n / 95)));
        out.push_back(tochar(int(n % 95)));
        out.push_back(check1(std::span(out.data() + start + 1, 5)));
    } else {
        // LEN counts SEQ, TYPE, the data and the check. Example: 10 data bytes with a type-1 check
        // give tochar(13) = '-'.
        out.push_back(tochar(int(2 + data.size() + clen)));
        out.push_back(tochar(seq & 63));
        out.push_back(type);
    }
    out.insert(out.end(), data.begin(), data.end());
    // The block check starts after the MARK and runs through the last data byte, so for a long
    // packet it also covers LENX1, LENX2 and HCHECK.
    appendCheck(out, std::span(out.data() + start + 1, out.size() - start - 1), check_type);
}

int PacketReader::feed(const uint8_t*& p, const uint8_t* end) {
    while (p < end) {
        // Without parity stripping, the body is copied in bulk, at most need_ bytes. The copy
        // stops before any MARK, so the byte loop below sees that MARK and restarts the packet.
        if (state_ == State::Body && !strip_) {
            // Bulk copy up to the next MARK.
            size_t avail = size_t(end - p);
            size_t take = avail < need_ ? avail : need_;
            const void* mark = std::memchr(p, kMark, take);
            if (mark) take = size_t(static_cast<const uint8_t*>(mark) - p);
            buf_.insert(buf_.end(), p, p + take);
            p += take;
            need_ -= take;
            if (need_ == 0) return complete();
            if (!mark) continue;
        }
        uint8_t b = *p++;
        if (strip_) b &= 0x7F;
        if (b == kMark) {
            buf_.clear();
            state_ = State::Len;
            continue;
        }
        switch (state_) {
            case State::Hunt:
                break;
            case State::Len:
                if (b < 32 || b > 126) return state_ = State::Hunt, kBadPacket;
                buf_.push_back(b);
                state_ = State::Seq;
                break;
            case State::Seq:
                if (b < 32 || b > 95) return state_ = State::Hunt, kBadPacket;
                buf_.push_back(b);
                state_ = State::Type;
                break;
            case State::Type:
                if (b < 33 || b > 126) return state_ = State::Hunt, kBadPacket;
                buf_.push_back(b);
                if (buf_[0] == tochar(0)) {
                    state_ = State::Lenx1;
                    break;
                }
                if (int r = afterHeader(); r != kPending) return r;
                break;
            case State::Lenx1:
            case State::Lenx2:
                if (b < 32 || b > 126) return state_ = State::Hunt, kBadPacket;
                buf_.push_back(b);
                state_ = state_ == State::Lenx1 ? State::Lenx2 : State::Hcheck;
                break;
            case State::Hcheck:
                if (b != check1(std::span(buf_.data(), 5)))
                    return state_ = State::Hunt, kCheckError;
                buf_.push_back(b);
                if (int r = afterHeader(); r != kPending) return r;
                break;
            case State::Body: {
                buf_.push_back(b);
                if (--need_ == 0) return complete();
                break;
            }
        }
    }
    return kPending;
}

int PacketReader::complete() {
    state_ = State::Hunt;
    size_t covered = buf_.size() - check_len_;
    uint8_t check[2];
    std::vector<uint8_t> computed;
    computed.reserve(2);
    appendCheck(computed, std::span(buf_.data(), covered), check_type_used_);
    std::memcpy(check, buf_.data() + covered, check_len_);
    return std::memcmp(check, computed.data(), check_len_) == 0 ? kPacket : kCheckError;
}

// LEN (or LENX) is known: check it against the block check and the limit.
int PacketReader::afterHeader() {
    // A send-init always carries a type-1 check: the sender cannot know the agreed type yet.
    check_type_used_ = check_type_ == 2 && buf_[2] != 'S' ? 2 : 1;
    check_len_ = checkLength(check_type_used_);
    size_t n;
    if (buf_[0] == tochar(0)) {
        header_ = 6;
        n = size_t(unchar(buf_[3])) * 95 + size_t(unchar(buf_[4]));
        if (n > limit_) return state_ = State::Hunt, kBadPacket;
    } else {
        header_ = 3;
        int len = unchar(buf_[0]);  // 1..94 here
        if (len < 2) return state_ = State::Hunt, kBadPacket;
        // LEN counts SEQ and TYPE as well, so the body is LEN - 2 bytes. Example: LEN '-' (13)
        // leaves 11, which is ten data bytes and a type-1 check.
        n = size_t(len - 2);
    }
    if (n < check_len_) return state_ = State::Hunt, kBadPacket;
    need_ = n;
    buf_.reserve(header_ + n);
    state_ = State::Body;
    return kPending;
}

}  // namespace orv::xfer::kermit
