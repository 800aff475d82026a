/*
 * Splits milliseconds into whole hours, minutes and seconds.
 */
#include "net/OnlineClock.h"

#include <cstdio>

namespace orv::net {

std::string formatOnlineClock(int64_t t) {
    if (t == 0) return {};
    const long long hours = t / 3600000;
    const long long minutes = (t / 60000) % 60;
    // This takes the seconds within the hour minus the whole minutes. For example, 3,723,000 ms
    // gives 123 - 120 = 3, so the clock reads "01:02:03".
    const long long seconds = (t / 1000) % 3600 - 60 * minutes;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, minutes, seconds);
    return text;
}

}  // namespace orv::net
