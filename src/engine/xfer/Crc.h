#pragma once
// The two checksums of the transfer protocols, table-driven.
//  - CRC-16/XMODEM: polynomial 0x1021, initial value 0, not reflected, no final XOR
//    ("123456789" gives 0x31C3). A receiver runs it over the covered bytes and the two CRC bytes
//    (high byte first) and expects 0.
//  - CRC-32 IEEE 802.3: reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, final
//    complement ("123456789" gives 0xCBF43926). crc32Update works on the running register (no
//    complement); a receiver runs it from kCrc32Init over the covered bytes and the four CRC bytes
//    (least significant first) and expects kCrc32Residue. Slicing-by-8.

#include <cstdint>
#include <span>

namespace orv::xfer {

inline constexpr uint32_t kCrc32Init = 0xFFFFFFFFu;
inline constexpr uint32_t kCrc32Residue = 0xDEBB20E3u;

uint16_t crc16Update(uint16_t crc, std::span<const uint8_t> bytes);
uint16_t crc16Byte(uint16_t crc, uint8_t byte);
inline uint16_t crc16(std::span<const uint8_t> bytes) { return crc16Update(0, bytes); }

uint32_t crc32Update(uint32_t reg, std::span<const uint8_t> bytes);
uint32_t crc32Byte(uint32_t reg, uint8_t byte);
inline uint32_t crc32(std::span<const uint8_t> bytes) { return ~crc32Update(kCrc32Init, bytes); }

}  // namespace orv::xfer
