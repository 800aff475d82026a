#pragma once
// ZMODEM framing: the byte values, the header record, the writer of headers and data subpackets
// with ZDLE escaping, and the incremental readers of headers and data subpackets. The readers keep
// their state between calls, so input split at any byte gives the same results.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orv::xfer::zm {

inline constexpr uint8_t ZPAD = '*';
inline constexpr uint8_t ZDLE = 0x18;
inline constexpr uint8_t CAN = 0x18;
inline constexpr uint8_t ZBIN = 'A';
inline constexpr uint8_t ZHEX = 'B';
inline constexpr uint8_t ZBIN32 = 'C';
inline constexpr uint8_t ZCRCE = 'h';
inline constexpr uint8_t ZCRCG = 'i';
inline constexpr uint8_t ZCRCQ = 'j';
inline constexpr uint8_t ZCRCW = 'k';
inline constexpr uint8_t ZRUB0 = 'l';
inline constexpr uint8_t ZRUB1 = 'm';
inline constexpr uint8_t XON = 0x11;
inline constexpr uint8_t XOFF = 0x13;

// Frame types.
inline constexpr int ZRQINIT = 0;
inline constexpr int ZRINIT = 1;
inline constexpr int ZSINIT = 2;
inline constexpr int ZACK = 3;
inline constexpr int ZFILE = 4;
inline constexpr int ZSKIP = 5;
inline constexpr int ZNAK = 6;
inline constexpr int ZABORT = 7;
inline constexpr int ZFIN = 8;
inline constexpr int ZRPOS = 9;
inline constexpr int ZDATA = 10;
inline constexpr int ZEOF = 11;
inline constexpr int ZFERR = 12;
inline constexpr int ZCRC = 13;
inline constexpr int ZCHALLENGE = 14;
inline constexpr int ZCOMPL = 15;
inline constexpr int ZCAN = 16;
inline constexpr int ZFREECNT = 17;
inline constexpr int ZCOMMAND = 18;

// ZRINIT capability flags (ZF0) and the ZSINIT flag.
inline constexpr uint8_t CANFDX = 0x01;
inline constexpr uint8_t CANOVIO = 0x02;
inline constexpr uint8_t CANBRK = 0x04;
inline constexpr uint8_t CANFC32 = 0x20;
inline constexpr uint8_t ESCCTL = 0x40;
inline constexpr uint8_t TESCCTL = 0x40;

// Frame-end results of the subpacket reader: 0x100 | the frame-end byte.
inline constexpr int kGotCrcE = 0x100 | ZCRCE;
inline constexpr int kGotCrcG = 0x100 | ZCRCG;
inline constexpr int kGotCrcQ = 0x100 | ZCRCQ;
inline constexpr int kGotCrcW = 0x100 | ZCRCW;

// Garbage allowed before a header.
inline constexpr int kGarbageBudget = 10000;

// Four header bytes P0..P3. As a position P0 is least significant; as flags ZF0 is P3.
struct Header {
    std::array<uint8_t, 4> p{};
    static Header at(uint32_t position) {
        return {{uint8_t(position), uint8_t(position >> 8), uint8_t(position >> 16),
                 uint8_t(position >> 24)}};
    }
    uint32_t position() const {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint8_t zf0() const { return p[3]; }
    uint8_t zf1() const { return p[2]; }
    uint8_t zf2() const { return p[1]; }
    bool operator==(const Header&) const = default;
};

// Appends encoded frames to a buffer. It holds the escaping state: escape_all and the last byte
// the escaping writer sent (a CR after "@" is escaped).
class Writer {
  public:
    bool escape_all = false;

    void escaped(std::vector<uint8_t>& out, uint8_t b);
    // ZPAD ZPAD ZDLE "B", seven hex pairs, CR LF, and XON unless the type is ZFIN or ZACK.
    void hexHeader(std::vector<uint8_t>& out, int type, const Header& h);
    // ZPAD ZDLE "A" (CRC-16) or "C" (CRC-32), then type, P0..P3 and the CRC, all escaped.
    void binaryHeader(std::vector<uint8_t>& out, int type, const Header& h, bool crc32);
    // The escaped data, ZDLE and frame_end, the escaped CRC; XON after ZCRCW.
    void subpacket(std::vector<uint8_t>& out, std::span<const uint8_t> data, uint8_t frame_end,
                   bool crc32);

  private:
    uint8_t last_sent_ = 0;
};

// Undoes ZDLE escaping one byte at a time.
class EscapeDecoder {
  public:
    static constexpr int kSkip = -100;  // byte dropped (flow control, or a control with escape_all)
    static constexpr int kCancelled = 0x118;
    // A data byte 0..255, kSkip, 0x100 | frame end, kCancelled, or -7 (bad escape).
    int step(uint8_t b, bool escape_all);
    void reset() {
        in_escape_ = false;
        cans_ = 0;
    }
    bool inEscape() const { return in_escape_; }

  private:
    bool in_escape_ = false;
    int cans_ = 0;
};

// Reads one header. start() begins a read (fresh garbage budget); feed() consumes bytes and
// returns kPending until a result is known, leaving p after the last byte it used. Results: the
// frame type (the byte as received), ZCAN after five CAN bytes, -1 (timeout), -2 (CRC mismatch),
// -7 (bad character or garbage budget spent).
class HeaderReader {
  public:
    static constexpr int kPending = 0x7FFF;

    void start();
    int feed(const uint8_t*& p, const uint8_t* end, bool escape_all);
    // The input wait ran out: -1, or kPending (right after a CAN the read goes on), or the type
    // when only the line end after a hex header was missing.
    int timeout();

    const Header& header() const { return header_; }
    uint8_t kind() const { return kind_; }  // ZBIN, ZHEX or ZBIN32 of the last header read

  private:
    enum class State { Start, AfterCan, PadSeek, Form, Binary, Hex, Trailer1, Trailer2 };
    int step(uint8_t b, bool escape_all);
    int garbage();
    int takeCan();
    int finishBody();

    State state_ = State::Start;
    int garbage_left_ = kGarbageBudget;
    int can_left_ = 5;
    uint8_t kind_ = 0;
    uint8_t pending_kind_ = 0;
    std::array<uint8_t, 9> raw_{};
    size_t have_ = 0;
    size_t need_ = 0;
    int type_ = 0;
    EscapeDecoder decoder_;
    Header header_;
};

// Reads one data subpacket into its buffer. Results: kGotCrcE..kGotCrcW, -2 (CRC mismatch),
// -10 (cancelled), -7 (a bad escape, or more than `maximum` data bytes: never stored).
class SubpacketReader {
  public:
    static constexpr int kPending = 0x7FFF;

    void start(size_t maximum, bool crc32);
    int feed(const uint8_t*& p, const uint8_t* end, bool escape_all);
    int timeout() { return -1; }

    std::span<const uint8_t> data() const { return {data_.data(), size_}; }

  private:
    int finish();

    std::vector<uint8_t> data_;  // room for `maximum_` bytes, of which the first size_ are read
    size_t size_ = 0;
    size_t maximum_ = 0;
    bool crc32_ = false;
    bool in_crc_ = false;
    uint8_t frame_end_ = 0;
    std::array<uint8_t, 4> crc_{};
    size_t crc_have_ = 0;
    EscapeDecoder decoder_;
};

}  // namespace orv::xfer::zm
