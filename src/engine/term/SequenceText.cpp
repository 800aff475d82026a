#include "term/SequenceText.h"

#include <algorithm>
#include <cstring>

namespace orv::term {

int leadingNumber(const char* s) {
    int n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        n = n * 10 + (*s - '0');
        if (n > kMaxParameter) n = kMaxParameter;
    }
    return n;
}

// "" and ";" give nothing; ";n" gives only the second; "a;b" gives both; "a" gives only the first.
NumberPair numberPair(const char* text) {
    NumberPair p;
    const char* semi = findSemicolon(text);
    if (!semi) {
        p.first = leadingNumber(text);
    } else if (semi == text) {
        p.second = leadingNumber(text + 1);
    } else {
        p.first = leadingNumber(text);
        p.second = leadingNumber(semi + 1);
    }
    return p;
}

SequenceText::SequenceText(const uint8_t* bytes, int count) {
    const int k = std::clamp(count - 1, 0, kSize - 2);
    k_ = k;
    std::memcpy(body_.data(), bytes + 1, static_cast<size_t>(k));
    body_[static_cast<size_t>(k)] = '\0';
    body_[static_cast<size_t>(k) + 1] = '\0';
    if (k > 0) {
        final_ = bytes[k];
        body_[static_cast<size_t>(k) - 1] = '\0';
    }
}

SequenceText::SequenceText(InPlace, uint8_t* bytes, int count) {
    if (count < 2) {  // nothing but ESC: an empty body, as the copy gives it
        body_[0] = body_[1] = '\0';
        return;
    }
    k_ = count - 1;
    final_ = bytes[count - 1];
    finalSlot_ = &bytes[count - 1];
    *finalSlot_ = 0;
    bytes[count] = 0;  // the NUL after the body (hasParameters() of a one-byte body reads it)
    text_ = reinterpret_cast<const char*>(bytes + 1);
}

}  // namespace orv::term
