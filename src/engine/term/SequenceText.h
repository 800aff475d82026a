#pragma once
// A complete escape sequence as the parsers read it: the body after ESC with its final byte
// replaced by NUL, and the number rules shared by the VT100-family parsers. Reads past the body
// give NUL, so a parser may look at any position without checking the length.

#include <array>
#include <cstdint>

namespace orv::term {

inline constexpr int kMaxParameter = 32767;  // host numbers saturate here

// Leading decimal digits of s, 0 when there are none; saturates at kMaxParameter.
int leadingNumber(const char* s);

// Two numbers separated by ";" as CUP and DECSTBM read them. A value not given is 0.
struct NumberPair {
    int first = 0;
    int second = 0;
};
NumberPair numberPair(const char* text);

class SequenceText {
public:
    // bytes[0] is ESC; count is the number of bytes in the buffer (the final byte included).
    SequenceText(const uint8_t* bytes, int count);

    int length() const { return k_; }                // body length including the final byte
    uint8_t finalByte() const { return final_; }
    char at(int i) const { return i >= 0 && i < k_ && i < kSize ? body_[i] : '\0'; }
    char introducer() const { return body_[0]; }
    const char* body() const { return body_.data(); }
    const char* parameters() const { return body_.data() + 1; }  // text after the introducer
    bool hasParameters() const { return body_[1] != '\0'; }
    // The number at the start of the text after the introducer (0 without digits).
    int number() const { return leadingNumber(parameters()); }
    // The number, or 1 when the body is just introducer and final.
    int countOrOne() const { return k_ <= 2 ? 1 : number(); }

private:
    static constexpr int kSize = 258;
    // Only the body and the two NULs after it are written: a sequence is a few bytes long and the
    // readers never look further (at() checks the length).
    std::array<char, kSize> body_;
    int k_ = 0;
    uint8_t final_ = 0;
};

}  // namespace orv::term
