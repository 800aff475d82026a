/*
 * Maps protocols to and from their numbers, display names and CLI names through two tables indexed
 * by the enumerator's value, so both tables have to follow the enum's order.
 */
#include "xfer/TransferProtocol.h"

#include <array>

namespace orv::xfer {
namespace {

constexpr std::array<std::string_view, kProtocolCount> kDisplay{
    "ASCII", "KERMIT", "ZMODEM", "XMODEM", "XMODEM-CRC", "XMODEM-1K", "YMODEM", "YMODEM-G"};
constexpr std::array<std::string_view, kProtocolCount> kCli{
    "ascii", "kermit", "zmodem", "xmodem", "xmodem-crc", "xmodem-1k", "ymodem", "ymodem-g"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        // Only a is folded to lower case and b is compared as given; this works because every kCli
        // name is lowercase, so "ZModem" finds zmodem.
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::optional<TransferProtocol> protocolFromNumber(int number) {
    // Numbers outside 0..kProtocolCount-1 give nullopt instead of an out-of-range enumerator.
    if (number < 0 || number >= kProtocolCount) return std::nullopt;
    return static_cast<TransferProtocol>(number);
}

std::string_view protocolDisplayName(TransferProtocol p) { return kDisplay[static_cast<int>(p)]; }

std::string_view protocolCliName(TransferProtocol p) { return kCli[static_cast<int>(p)]; }

std::optional<TransferProtocol> protocolFromCliName(std::string_view name) {
    for (int i = 0; i < kProtocolCount; ++i)
        if (equalsIgnoringCase(name, kCli[i])) return static_cast<TransferProtocol>(i);
    return std::nullopt;
}

bool protocolIsBatch(TransferProtocol p) {
    // ASCII and the three XMODEM variants are the ones left out.
    return p == TransferProtocol::Kermit || p == TransferProtocol::Zmodem ||
           p == TransferProtocol::Ymodem || p == TransferProtocol::YmodemG;
}

}  // namespace orv::xfer
