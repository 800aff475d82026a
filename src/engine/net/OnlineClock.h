#pragma once
// The online clock shown in the status bar: hours (not limited to 24), minutes and seconds.

#include <cstdint>
#include <string>

namespace orv::net {

// "HH:MM:SS" for the milliseconds since the session was established; empty for 0.
std::string formatOnlineClock(int64_t elapsedMs);

}  // namespace orv::net
