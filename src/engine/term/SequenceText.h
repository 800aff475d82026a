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

// The first ";" in the NUL-terminated text, or nullptr (strchr for the few bytes of a sequence).
inline const char* findSemicolon(const char* s) {
    for (; *s != '\0'; ++s)
        if (*s == ';') return s;
    return nullptr;
}

// True when the text is only digits and ";": a parameter list without a private marker or an
// intermediate byte. An empty text is one.
inline bool isNumberList(const char* s) {
    for (; *s != '\0'; ++s)
        if ((*s < '0' || *s > '9') && *s != ';') return false;
    return true;
}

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
    // Reads the sequence where it lies, without a copy: the final byte in the buffer becomes the
    // NUL and is put back when the text goes away. bytes[count] must exist; it is set to NUL.
    struct InPlace {};
    SequenceText(InPlace, uint8_t* bytes, int count);
    ~SequenceText() {
        if (finalSlot_) *finalSlot_ = final_;
    }
    SequenceText(const SequenceText&) = delete;
    SequenceText& operator=(const SequenceText&) = delete;

    int length() const { return k_; }  // body length including the final byte
    uint8_t finalByte() const { return final_; }
    char at(int i) const { return i >= 0 && i < k_ ? text_[i] : '\0'; }
    char introducer() const { return text_[0]; }
    const char* body() const { return text_; }
    const char* parameters() const { return text_ + 1; }  // text after the introducer
    bool hasParameters() const { return text_[1] != '\0'; }
    // The number at the start of the text after the introducer (0 without digits).
    int number() const { return leadingNumber(parameters()); }
    // The number, or 1 when the body is just introducer and final.
    int countOrOne() const { return k_ <= 2 ? 1 : number(); }

  private:
    static constexpr int kSize = 258;
    // Only the body and the two NULs after it are written: a sequence is a few bytes long and the
    // readers never look further (at() checks the length).
    std::array<char, kSize> body_;
    const char* text_ = body_.data();
    int k_ = 0;
    uint8_t final_ = 0;
    uint8_t* finalSlot_ = nullptr;  // in place: where the final byte goes back
};

}  // namespace orv::term
