#include "term/SequenceText.h"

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
    const char* semi = std::strchr(text, ';');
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
    k_ = count - 1;
    if (k_ < 0) k_ = 0;
    if (k_ > kSize - 2) k_ = kSize - 2;
    for (int i = 0; i < k_; ++i) body_[i] = static_cast<char>(bytes[1 + i]);
    if (k_ > 0) {
        final_ = static_cast<uint8_t>(body_[k_ - 1]);
        body_[k_ - 1] = '\0';
    }
}

}  // namespace orv::term
