#pragma once
// Incremental UTF-8 decoding for a byte stream that arrives in pieces split anywhere. Bad input
// follows Unicode's "maximal subpart" practice: each maximal subpart of an ill-formed sequence
// (the longest prefix of a well-formed sequence that is there, or one byte that cannot start one)
// becomes one U+FFFD, and the byte that showed the sequence was bad is decoded afresh, never
// dropped. Overlong forms, surrogates and values above U+10FFFF are ill-formed.

#include <cstdint>

namespace orv::term {

inline constexpr char32_t kReplacementChar = 0xFFFD;

class Utf8Decoder {
  public:
    // Takes one byte and hands each character it completes to out(char32_t): none while a
    // sequence is open, one for a complete character, two (U+FFFD and the byte's own result)
    // when the byte ends a bad sequence.
    template <class Out>
    void feed(uint8_t b, Out&& out) {
        if (need_ == 0) {
            start(b, out);
            return;
        }
        if (b < lower_ || b > upper_) {
            reset();
            out(kReplacementChar);
            start(b, out);
            return;
        }
        code_ = (code_ << 6) | (b & 0x3F);
        lower_ = 0x80;
        upper_ = 0xBF;
        if (--need_ == 0) out(code_);
    }

    // A sequence is open: its bytes so far wait for the rest.
    bool pending() const { return need_ != 0; }
    // Ends an open sequence as one U+FFFD (the stream ended or was cut off inside it).
    template <class Out>
    void flush(Out&& out) {
        if (need_ == 0) return;
        reset();
        out(kReplacementChar);
    }
    // Forgets an open sequence.
    void reset() {
        need_ = 0;
        code_ = 0;
    }

  private:
    // The first byte of a sequence: its length, and the range of its second byte (Unicode's
    // table of well-formed byte sequences).
    template <class Out>
    void start(uint8_t b, Out& out) {
        lower_ = 0x80;
        upper_ = 0xBF;
        if (b < 0x80) {
            out(char32_t(b));
        } else if (b >= 0xC2 && b <= 0xDF) {
            open(b & 0x1F, 1);
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (b == 0xE0) lower_ = 0xA0;  // no overlong three-byte forms
            if (b == 0xED) upper_ = 0x9F;  // no surrogates
            open(b & 0x0F, 2);
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (b == 0xF0) lower_ = 0x90;  // no overlong four-byte forms
            if (b == 0xF4) upper_ = 0x8F;  // nothing above U+10FFFF
            open(b & 0x07, 3);
        } else {
            out(kReplacementChar);  // a continuation byte alone, C0, C1, F5..FF
        }
    }
    void open(uint32_t bits, int continuations) {
        code_ = bits;
        need_ = continuations;
    }

    char32_t code_ = 0;
    int need_ = 0;
    uint8_t lower_ = 0x80;
    uint8_t upper_ = 0xBF;
};

}  // namespace orv::term
