#pragma once
// The transfer protocols by their entry number (the session entry's transfer_protocol), with the
// names shown in the transfer window and the names used on the command line.

#include <optional>
#include <string_view>

namespace orv::xfer {

enum class TransferProtocol {
    Ascii = 0,
    Kermit = 1,
    Zmodem = 2,
    Xmodem = 3,     // checksum
    XmodemCrc = 4,  // CRC-16, 128-byte blocks
    Xmodem1k = 5,
    Ymodem = 6,
    YmodemG = 7,
};

inline constexpr int kProtocolCount = 8;

// The entry's number; anything outside 0..7 is no protocol.
std::optional<TransferProtocol> protocolFromNumber(int number);
inline int protocolNumber(TransferProtocol p) { return static_cast<int>(p); }

// "Protocol:" field: "ASCII", "KERMIT", "ZMODEM", "XMODEM", "XMODEM-CRC", "XMODEM-1K", "YMODEM",
// "YMODEM-G".
std::string_view protocolDisplayName(TransferProtocol p);

// Command-line names: ascii|kermit|zmodem|xmodem|xmodem-crc|xmodem-1k|ymodem|ymodem-g. Parsing
// ignores ASCII case.
std::string_view protocolCliName(TransferProtocol p);
std::optional<TransferProtocol> protocolFromCliName(std::string_view name);

// Protocols that send a batch list and take the received file's name from the sender.
bool protocolIsBatch(TransferProtocol p);

}  // namespace orv::xfer
