/*
 * Encodes ZMODEM frames and decodes them from the byte stream. Writer escapes bytes with ZDLE and
 * appends hex headers, binary headers and data subpackets with their CRCs; it carries the last
 * wire byte across calls in last_sent_ for the CR rule. EscapeDecoder undoes escaping one byte at
 * a time. HeaderReader and SubpacketReader run bytes through it, check the CRC and return a frame
 * type, a frame end as 0x100 | code, or a negative error. Compile-time tables classify each byte.
 */
#include "xfer/ZmodemFrame.h"

#include "xfer/Crc.h"

namespace orv::xfer::zm {
namespace {

// How the escaping writer treats a byte: sent as is, always escaped, CR (escaped after "@" or
// with escape_all), or another control byte (escaped with escape_all).
enum : uint8_t { kPlain, kAlways, kCr, kControl };

// A byte is a control byte when bits 5 and 6 are both clear, that is 0x00..0x1F and 0x80..0x9F;
// all others are plain.
constexpr std::array<uint8_t, 256> makeEscapeClasses() {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        if (b & 0x60)
            t[b] = kPlain;
        else if (b == 0x0D || b == 0x8D)
            t[b] = kCr;
        else if (b == 0x10 || b == 0x11 || b == 0x13 || b == 0x18 || b == 0x90 || b == 0x91 ||
                 b == 0x93)
            t[b] = kAlways;
        else
            t[b] = kControl;
    }
    return t;
}
constexpr auto kEscapeClass = makeEscapeClasses();

// Bytes the writer sends unchanged whatever came before them (a CR depends on the byte before it,
// so it is never one of them); without and with escape_all.
constexpr std::array<bool, 256> makeSentAsIs(bool escape_all) {
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = kEscapeClass[b] == kPlain || (!escape_all && kEscapeClass[b] == kControl);
    return t;
}
constexpr auto kSentAsIs = makeSentAsIs(false);
constexpr auto kSentAsIsEscapeAll = makeSentAsIs(true);

// Bytes that stand for themselves in data outside an escape (not ZDLE, not flow control, and
// with escape_all not a control byte, which is dropped).
constexpr std::array<bool, 256> makeDataAsIs(bool escape_all) {
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b) {
        bool control = !(b & 0x60);
        bool flow = b == XON || b == XOFF || b == 0x91 || b == 0x93;
        // ZDLE and flow control must reach the decoder, and with escape_all so must every control
        // byte, since the decoder drops them.
        t[b] = !control || (!escape_all && b != ZDLE && !flow);
    }
    return t;
}
constexpr auto kDataAsIs = makeDataAsIs(false);
constexpr auto kDataAsIsEscapeAll = makeDataAsIs(true);

constexpr char kHexDigits[] = "0123456789abcdef";

bool isFlowControl(uint8_t b) { return b == XON || b == XOFF || b == 0x91 || b == 0x93; }

// Only lowercase digits, as kHexDigits writes them, are accepted; an uppercase one gives -1, which
// HeaderReader turns into -7.
int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The seven-bit reader of headers: bit 7 stripped; CR, LF and ZDLE returned; XON and XOFF
// skipped; with escape_all, other control bytes skipped. -1 means skipped.
int sevenBit(uint8_t b, bool escape_all) {
    int c = b & 0x7F;
    if (c == 0x0D || c == 0x0A || c == ZDLE) return c;
    if (c == XON || c == XOFF) return -1;
    if (escape_all && !(c & 0x60)) return -1;
    return c;
}

}  // namespace

// ---- Writer ----

void Writer::escaped(std::vector<uint8_t>& out, uint8_t b) {
    bool escape;
    switch (kEscapeClass[b]) {
        case kPlain:
            escape = false;
            break;
        case kAlways:
            escape = true;
            break;
        case kCr:
            // last_sent_ is the byte as it went on the wire, so "@" followed by CR sends ZDLE 0x4D
            // for the CR.
            escape = escape_all || (last_sent_ & 0x7F) == '@';
            break;
        default:
            escape = escape_all;
            break;
    }
    if (escape) {
        out.push_back(ZDLE);
        b ^= 0x40;
    }
    out.push_back(b);
    last_sent_ = b;
}

void Writer::hexHeader(std::vector<uint8_t>& out, int type, const Header& h) {
    uint8_t bytes[5] = {uint8_t(type), h.p[0], h.p[1], h.p[2], h.p[3]};
    // The CRC-16 covers the type and the four header bytes and goes high byte first; the frame is
    // 20 bytes from ZPAD to LF, followed by XON except for ZFIN and ZACK.
    uint16_t crc = crc16(bytes);
    out.insert(out.end(), {ZPAD, ZPAD, ZDLE, ZHEX});
    auto hex = [&](uint8_t v) {
        out.push_back(uint8_t(kHexDigits[v >> 4]));
        out.push_back(uint8_t(kHexDigits[v & 15]));
    };
    for (uint8_t v : bytes) hex(v);
    hex(uint8_t(crc >> 8));
    hex(uint8_t(crc));
    out.push_back(0x0D);
    out.push_back(0x0A);
    if (type != ZFIN && type != ZACK) out.push_back(XON);
}

void Writer::binaryHeader(std::vector<uint8_t>& out, int type, const Header& h, bool crc32) {
    uint8_t bytes[5] = {uint8_t(type), h.p[0], h.p[1], h.p[2], h.p[3]};
    // The ZPAD, ZDLE and kind lead-in is raw; only the five header bytes and the CRC are escaped.
    out.insert(out.end(), {ZPAD, ZDLE, crc32 ? ZBIN32 : ZBIN});
    for (uint8_t v : bytes) escaped(out, v);
    if (crc32) {
        // xfer:: is needed because the parameter crc32 hides the function; CRC-32 goes low byte
        // first, CRC-16 high byte first.
        uint32_t crc = xfer::crc32(bytes);
        for (int i = 0; i < 4; ++i) escaped(out, uint8_t(crc >> (8 * i)));
    } else {
        uint16_t crc = crc16(bytes);
        escaped(out, uint8_t(crc >> 8));
        escaped(out, uint8_t(crc));
    }
}

void Writer::subpacket(std::vector<uint8_t>& out, std::span<const uint8_t> data, uint8_t frame_end,
                       bool crc32) {
    const auto& sends_as_is = escape_all ? kSentAsIsEscapeAll : kSentAsIs;
    // Written in place with room for every byte escaped, then cut to what was written (the
    // buffer grows geometrically: one collecting many subpackets is not reallocated for each).
    size_t at = out.size();
    // Every byte could become a ZDLE pair, so room for twice the data length is made before
    // writing through a raw pointer.
    out.resize(at + 2 * data.size());
    uint8_t* o = out.data() + at;
    uint8_t last = last_sent_;
    for (uint8_t b : data) {
        if (!sends_as_is[b]) {
            // Always escaped, a control byte with escape_all, or a CR: escaped after "@" or with
            // escape_all (the rules of escaped()).
            if (kEscapeClass[b] != kCr || escape_all || (last & 0x7F) == '@') {
                *o++ = ZDLE;
                b ^= 0x40;
            }
        }
        *o++ = b;
        last = b;
    }
    out.resize(size_t(o - out.data()));
    last_sent_ = last;
    out.push_back(ZDLE);
    out.push_back(frame_end);
    if (crc32) {
        // The CRC covers the data and then the frame-end byte; CRC-32 is inverted before sending.
        uint32_t crc = ~crc32Byte(crc32Update(kCrc32Init, data), frame_end);
        for (int i = 0; i < 4; ++i) escaped(out, uint8_t(crc >> (8 * i)));
    } else {
        uint16_t crc = crc16Byte(crc16(data), frame_end);
        escaped(out, uint8_t(crc >> 8));
        escaped(out, uint8_t(crc));
    }
    if (frame_end == ZCRCW) out.push_back(XON);
}

// ---- EscapeDecoder ----

int EscapeDecoder::step(uint8_t b, bool escape_all) {
    if (!in_escape_) {
        if (b & 0x60) return b;
        if (b == ZDLE) {
            in_escape_ = true;
            cans_ = 0;
            return kSkip;
        }
        if (isFlowControl(b)) return kSkip;
        return escape_all ? kSkip : b;
    }
    // Inside an escape, CAN is counted, not decoded: fewer than four leave the escape open, so the
    // next other byte is still decoded as escaped.
    if (b == CAN) {
        // ZDLE and four more CAN bytes cancel.
        if (++cans_ == 4) {
            reset();
            return kCancelled;
        }
        return kSkip;
    }
    switch (b) {
        case ZCRCE:
        case ZCRCG:
        case ZCRCQ:
        case ZCRCW:
            reset();
            // Frame ends come back as 0x100 | code, outside the data range 0..0xFF.
            return 0x100 | b;
        case ZRUB0:
            reset();
            return 0x7F;
        case ZRUB1:
            reset();
            return 0xFF;
        default:
            break;
    }
    if (isFlowControl(b)) return kSkip;
    if (escape_all && !(b & 0x60)) return kSkip;
    reset();
    // Only a byte with bit 6 set and bit 5 clear is a valid escape: ZDLE 0x4D gives 0x0D and ZDLE
    // 0xC0 gives 0x80; anything else is -7.
    if ((b & 0x60) == 0x40) return b ^ 0x40;
    return -7;
}

// ---- HeaderReader ----

void HeaderReader::start() {
    state_ = State::Start;
    garbage_left_ = kGarbageBudget;
    can_left_ = 5;
    decoder_.reset();
}

int HeaderReader::garbage() {
    // The budget spans the whole search; each stray byte spends one and restarts at the next ZPAD,
    // and the search ends with -7 once the budget is spent.
    if (--garbage_left_ <= 0) return -7;
    state_ = State::Start;
    can_left_ = 5;
    return kPending;
}

int HeaderReader::takeCan() {
    // Start and AfterCan alternate as can_left_ counts 5 down to 0, so five CAN in a row give
    // ZCAN.
    if (--can_left_ <= 0) return ZCAN;
    state_ = State::AfterCan;
    return kPending;
}

int HeaderReader::finishBody() {
    // raw_ holds the five header bytes and then the CRC, so need_ is 7 with CRC-16 and 9 with
    // CRC-32.
    std::span<const uint8_t> body(raw_.data(), need_);
    bool ok;
    if (pending_kind_ == ZBIN32)
        ok = crc32Update(kCrc32Init, body) == kCrc32Residue;
    else
        ok = crc16(body) == 0;
    // Running the CRC over the data and the received CRC together yields the fixed residue for
    // CRC-32, or zero for CRC-16, when they match.
    if (!ok) return -2;
    type_ = raw_[0];
    header_ = Header{{raw_[1], raw_[2], raw_[3], raw_[4]}};
    kind_ = pending_kind_;
    // A hex header reports its type only after its trailer, so the CR and LF are not left for
    // whatever reads next.
    if (kind_ == ZHEX) {
        state_ = State::Trailer1;
        return kPending;
    }
    return type_;
}

int HeaderReader::step(uint8_t b, bool escape_all) {
    switch (state_) {
        case State::Start:
            if (b == CAN) return takeCan();
            if ((b & 0x7F) == ZPAD) {
                state_ = State::PadSeek;
                return kPending;
            }
            return garbage();
        case State::AfterCan:
            if (b == CAN) {
                if (--can_left_ <= 0) return ZCAN;
                state_ = State::Start;
                return kPending;
            }
            if (b == ZCRCW) return -2;
            return garbage();
        case State::PadSeek: {
            int c = sevenBit(b, escape_all);
            if (c < 0 || c == ZPAD) return kPending;
            if (c == ZDLE) {
                state_ = State::Form;
                return kPending;
            }
            return garbage();
        }
        case State::Form: {
            int c = sevenBit(b, escape_all);
            if (c < 0) return kPending;
            have_ = 0;
            decoder_.reset();
            switch (c) {
                case ZBIN:
                    pending_kind_ = ZBIN;
                    need_ = 7;
                    state_ = State::Binary;
                    return kPending;
                case ZBIN32:
                    pending_kind_ = ZBIN32;
                    need_ = 9;
                    state_ = State::Binary;
                    return kPending;
                case ZHEX:
                    pending_kind_ = ZHEX;
                    need_ = 7;
                    state_ = State::Hex;
                    return kPending;
                case CAN:
                    // A CAN where the kind belongs starts a fresh count of five, taking this CAN
                    // as the first.
                    can_left_ = 5;
                    return takeCan();
                default:
                    return garbage();
            }
        }
        case State::Binary: {
            int v = decoder_.step(b, escape_all);
            if (v == EscapeDecoder::kSkip) return kPending;
            if (v == EscapeDecoder::kCancelled) return ZCAN;
            if (v < 0 || v > 0xFF) return -7;
            raw_[have_++] = uint8_t(v);
            return have_ == need_ ? finishBody() : kPending;
        }
        case State::Hex: {
            int c = sevenBit(b, escape_all);
            if (c < 0) return kPending;
            int v = hexValue(c);
            if (v < 0) return -7;
            // Two digits per byte: `have_` counts digits here.
            if (have_ % 2 == 0)
                raw_[have_ / 2] = uint8_t(v << 4);
            else
                raw_[have_ / 2] |= uint8_t(v);
            // For example, digits "1" then "b" make raw_[k] 0x10 and then 0x1b; 2 * 7 = 14 digits
            // complete the header.
            ++have_;
            return have_ == 2 * need_ ? finishBody() : kPending;
        }
        case State::Trailer1:
            // The header is already valid: a CR waits for one more byte, and any other byte,
            // itself consumed, reports the type at once.
            if ((b & 0x7F) == 0x0D) {
                state_ = State::Trailer2;
                return kPending;
            }
            return type_;
        case State::Trailer2:
            return type_;
    }
    return kPending;
}

int HeaderReader::feed(const uint8_t*& p, const uint8_t* end, bool escape_all) {
    while (p < end) {
        // p moves past each byte taken, so after a result it points just after the byte that
        // produced it.
        int r = step(*p++, escape_all);
        if (r != kPending) return r;
    }
    return kPending;
}

int HeaderReader::timeout() {
    switch (state_) {
        // A lone CAN followed by silence resumes the search without spending the garbage budget.
        case State::AfterCan:
            state_ = State::Start;
            return kPending;
        case State::Trailer1:
        case State::Trailer2:
            return type_;
        default:
            return -1;
    }
}

// ---- SubpacketReader ----

void SubpacketReader::start(size_t maximum, bool crc32) {
    maximum_ = maximum;
    crc32_ = crc32;
    in_crc_ = false;
    crc_have_ = 0;
    size_ = 0;
    // data_ only grows, so a later start with a smaller maximum keeps the larger buffer.
    if (data_.size() < maximum) data_.resize(maximum);
    decoder_.reset();
}

int SubpacketReader::finish() {
    bool ok;
    if (crc32_) {
        // The CRC runs over the data and then the frame end, as the Writer computes it; the
        // received bytes are folded in and compared with the residue or zero.
        uint32_t reg = crc32Byte(crc32Update(kCrc32Init, data()), frame_end_);
        ok = crc32Update(reg, std::span(crc_.data(), 4)) == kCrc32Residue;
    } else {
        uint16_t crc = crc16Byte(crc16(data()), frame_end_);
        ok = crc16Update(crc, std::span(crc_.data(), 2)) == 0;
    }
    return ok ? 0x100 | frame_end_ : -2;
}

int SubpacketReader::feed(const uint8_t*& p, const uint8_t* end, bool escape_all) {
    const auto& as_is = escape_all ? kDataAsIsEscapeAll : kDataAsIs;
    while (p < end) {
        if (!in_crc_) {
            // Bytes that stand for themselves and ZDLE pairs for a plain byte (ZDLE and 0x40..0x5F,
            // with or without bit 7), stored as they come: the common case of a data subpacket.
            // Anything else takes the escape decoder's step.
            if (!decoder_.inEscape()) {
                // The fast path writes straight into data_, stops at maximum_, and takes a ZDLE
                // pair only when both bytes are in this chunk, so ZDLE 0x4D stores 0x0D.
                uint8_t* out = data_.data() + size_;
                uint8_t* const full = data_.data() + maximum_;
                while (p < end && out < full) {
                    const uint8_t b = *p;
                    if (as_is[b]) {
                        *out++ = b;
                        ++p;
                    } else if (b == ZDLE && end - p >= 2 && (p[1] & 0x60) == 0x40) {
                        *out++ = p[1] ^ 0x40;
                        p += 2;
                    } else {
                        // A split pair, a frame end, CAN or flow control stop the fast path; like
                        // a full buffer, they pass the next byte to the decoder.
                        break;
                    }
                }
                size_ = size_t(out - data_.data());
                if (p == end) return kPending;
            }
            int v = decoder_.step(*p++, escape_all);
            if (v == EscapeDecoder::kSkip) continue;
            if (v == EscapeDecoder::kCancelled) return -10;
            if (v < 0) return v;
            if (v > 0xFF) {
                frame_end_ = uint8_t(v & 0xFF);
                in_crc_ = true;
                // From the frame end on, decoded bytes are the CRC: two for CRC-16, four for
                // CRC-32.
                continue;
            }
            if (size_ >= maximum_) return -7;
            data_[size_++] = uint8_t(v);
        } else {
            int v = decoder_.step(*p++, escape_all);
            if (v == EscapeDecoder::kSkip) continue;
            if (v == EscapeDecoder::kCancelled) return -10;
            if (v < 0 || v > 0xFF) return -7;
            crc_[crc_have_++] = uint8_t(v);
            if (crc_have_ == (crc32_ ? 4u : 2u)) return finish();
        }
    }
    return kPending;
}

}  // namespace orv::xfer::zm
