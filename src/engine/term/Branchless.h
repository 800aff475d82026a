#pragma once
// Selection without a jump, for values that follow no pattern a branch predictor could learn
// (which of a host's sequences comes next, which parameter it carries). The compiler turns a
// plain ?: (and the same arithmetic, which it recognises) back into a jump where it guesses the
// condition predictable; hiding the mask from it keeps the selection a few arithmetic operations.

namespace orv::term {

// a when c, else b.
inline int pick(bool c, int a, int b) {
    int mask = -static_cast<int>(c);
#if defined(__GNUC__)
    asm("" : "+r"(mask));
#endif
    return b ^ ((a ^ b) & mask);
}

}  // namespace orv::term
