#pragma once
// The keyboard map of one terminal type (two planes of 43 sixteen-byte slots) and the file
// "telnet.kbd" that holds a user map and a default map for each of the ten terminal types.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::keyboard {

class KeyMap {
  public:
    static constexpr int kSlotSize = 16;
    static constexpr int kSlotsPerPlane = 43;
    static constexpr int kPlaneSize = kSlotsPerPlane * kSlotSize;  // 688
    static constexpr int kSize = 2 * kPlaneSize;                   // 1376
    static constexpr int kMaxStringLength = kSlotSize - 1;         // 15
    static constexpr int kKeypadEnterSlot = 8;

    enum class Plane { Unshifted = 0, Shifted = 1 };

    KeyMap() = default;
    explicit KeyMap(std::span<const uint8_t, kSize> image);

    // The string of a slot: its bytes up to the first NUL, at most 15.
    std::string_view slot(Plane plane, int slot) const;
    // Stores a definition, cut to 15 bytes; the rest of the slot is zero-filled.
    void setSlot(Plane plane, int slot, std::string_view bytes);
    // Slot counted from the start of the unshifted plane across both planes (0..85); slots past
    // 42 fall in the shifted plane. Out of range gives an empty string.
    std::string_view linearSlot(int index) const;

    void clear() { bytes_.fill(0); }
    bool allZero() const;
    const std::array<uint8_t, kSize>& bytes() const { return bytes_; }
    std::array<uint8_t, kSize>& bytes() { return bytes_; }

    bool operator==(const KeyMap&) const = default;

  private:
    std::array<uint8_t, kSize> bytes_{};
};

// The file "telnet.kbd": for terminal type T (1..10) the user map at (T - 1) * 2752 and the
// default map right after it.
namespace kbdfile {

inline constexpr const char* kFileName = "telnet.kbd";
inline constexpr int kTypes = 10;
inline constexpr int kMapsPerType = 2;
inline constexpr std::size_t kFileSize =
    std::size_t(kTypes) * kMapsPerType * KeyMap::kSize;  // 27520

std::filesystem::path pathIn(const std::filesystem::path& dataFolder);
// Offset of the user map (defaultMap false) or the default map of a terminal type; -1 when the
// type is outside 1..10.
long mapOffset(int terminalType, bool defaultMap);

// The user map of the type. A missing, short, unreadable file or a type outside 1..10 gives an
// all-zero map (mapped keys send nothing, character keys still work).
KeyMap loadKeyMap(const std::filesystem::path& dataFolder, int terminalType);
// The default map of the type, with the same fall-backs.
KeyMap loadDefaultKeyMap(const std::filesystem::path& dataFolder, int terminalType);
// The live map when the Keymap Editor opens: the user map of the type; when there is no file
// yet, one of 20 zero-filled maps is created and the map is all zero.
KeyMap openForEditing(const std::filesystem::path& dataFolder, int terminalType);
// Writes the user map of the type. A missing or wrong-sized file is replaced by one of 20
// zero-filled maps first. The new file is written beside the old one and renamed into place, so
// a crash leaves either the old file or the new one. Returns false when the write failed.
bool saveUserKeyMap(const std::filesystem::path& dataFolder, int terminalType, const KeyMap& map);

}  // namespace kbdfile

// The key-definition display form: bytes 0..31 as "^" + (byte + 64), 32..126 as themselves,
// 127..255 as "\" + two lower-case hexadecimal digits. "^" and "\" themselves are shown as
// "\5e" and "\5c", so that the form always decodes back to the same bytes.
std::string keyDefinitionText(std::string_view bytes);

struct DecodedDefinition {
    bool ok = false;
    std::string bytes;  // cut to 15 bytes
};
inline constexpr const char* kInvalidHexMessage = "Invalid hex string";
inline constexpr const char* kInvalidHexCaption = "Error";
inline constexpr int kMaxDefinitionFieldLength = 255;
// Decodes a typed definition: "^" + c gives c - 64, "\" + two hexadecimal digits (either case)
// gives that byte, anything else stands for itself. A "\" without two hexadecimal digits fails
// (the editor shows kInvalidHexMessage and stores nothing). Only the first 255 characters of the
// field are read; the result is cut to 15 bytes.
DecodedDefinition decodeKeyDefinition(std::string_view text);

}  // namespace orv::keyboard
