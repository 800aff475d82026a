#pragma once
// Results of the transfer engines: 0 success, a few positive protocol-specific codes, or one of
// these negative codes, each with the text the transfer window's "Error:" field shows.

#include <string_view>

namespace orv::xfer {

namespace xfer_error {
inline constexpr int kTimeout = -1;
inline constexpr int kCrc = -2;
inline constexpr int kBadPacket = -3;
inline constexpr int kFileOpen = -4;
inline constexpr int kFileWrite = -5;
inline constexpr int kBadHeader = -6;
inline constexpr int kBadChar = -7;
inline constexpr int kMaxErrors = -8;
inline constexpr int kFileRead = -9;
inline constexpr int kCancelReceived = -10;
inline constexpr int kUserCancelled = -11;
inline constexpr int kProtocol = -12;
inline constexpr int kBadSequence = -13;
inline constexpr int kNakReceived = -14;
inline constexpr int kNoSender = -15;
inline constexpr int kConnectionLost = -16;
}  // namespace xfer_error

// The text of a code from -1 to -16 ("timeout" ... "Lost Connection"); empty for any other value.
std::string_view transferErrorText(int code);

}  // namespace orv::xfer
