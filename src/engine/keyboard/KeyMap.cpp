/*
 * Keeps a map as its raw 1376-byte image, with slots addressed either by plane and slot or by a
 * linear index. The file code reads and writes only whole 27520-byte files. A read with the wrong
 * size gives an all-zero map, and a save rebuilds such a file from zeros before putting in one
 * map. Key definitions move between raw bytes and a display text that decodes back to the same
 * bytes.
 */
#include "keyboard/KeyMap.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

namespace orv::keyboard {

KeyMap::KeyMap(std::span<const uint8_t, kSize> image) {
    std::copy(image.begin(), image.end(), bytes_.begin());
}

std::string_view KeyMap::linearSlot(int index) const {
    // Linear indices run from 0 to 85 across both planes; for example, shifted slot 3 is 43 + 3 =
    // 46.
    if (index < 0 || index >= 2 * kSlotsPerPlane) return {};
    const char* p = reinterpret_cast<const char*>(bytes_.data()) + index * kSlotSize;
    // A slot is meant to hold a NUL; a file may not, so never read past its 15th byte.
    return {p, strnlen(p, kMaxStringLength)};
}

std::string_view KeyMap::slot(Plane plane, int slot) const {
    if (slot < 0 || slot >= kSlotsPerPlane) return {};
    return linearSlot(static_cast<int>(plane) * kSlotsPerPlane + slot);
}

void KeyMap::setSlot(Plane plane, int slot, std::string_view text) {
    if (slot < 0 || slot >= kSlotsPerPlane) return;
    // The plane starts at plane × 688, and each slot in it at slot × 16.
    uint8_t* p = bytes_.data() + static_cast<int>(plane) * kPlaneSize + slot * kSlotSize;
    std::fill(p, p + kSlotSize, uint8_t{0});
    // At most 15 bytes are copied after the zero fill, so byte 16 of the slot stays NUL.
    const std::size_t n = std::min<std::size_t>(text.size(), kMaxStringLength);
    std::memcpy(p, text.data(), n);
}

bool KeyMap::allZero() const {
    return std::all_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b == 0; });
}

namespace kbdfile {

std::filesystem::path pathIn(const std::filesystem::path& dataFolder) {
    return dataFolder / kFileName;
}

long mapOffset(int terminalType, bool defaultMap) {
    if (terminalType < 1 || terminalType > kTypes) return -1;
    // Each type takes two maps of 1376 bytes; the default map of type 3 starts at 2 × 2 × 1376 +
    // 1376 = 6880.
    return long(terminalType - 1) * kMapsPerType * KeyMap::kSize + (defaultMap ? KeyMap::kSize : 0);
}

namespace {

// The whole file, or nothing when it is missing, unreadable or not exactly 27520 bytes.
std::vector<uint8_t> readWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A size other than 27520 is refused before the file is opened, so every offset from mapOffset
    // lies inside the image.
    if (ec || size != kFileSize) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<uint8_t> image(kFileSize);
    in.read(reinterpret_cast<char*>(image.data()), std::streamsize(image.size()));
    // A short read, for example when the file shrinks between the size check and the read, also
    // gives an empty image.
    if (in.gcount() != std::streamsize(image.size())) return {};
    return image;
}

KeyMap loadMap(const std::filesystem::path& dataFolder, int terminalType, bool defaultMap) {
    const long offset = mapOffset(terminalType, defaultMap);
    if (offset < 0) return {};
    const std::vector<uint8_t> image = readWholeFile(pathIn(dataFolder));
    if (image.empty()) return {};
    // Type 10's default map starts at 26144, so its 1376 bytes end exactly at 27520.
    return KeyMap(std::span<const uint8_t, KeyMap::kSize>(image.data() + offset, KeyMap::kSize));
}

// Writes the whole file beside the old one and renames it into place.
bool replaceWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& image) {
    std::filesystem::path temp = path;
    // The new content goes to a ".tmp" file beside the target, so the target is replaced only by
    // rename.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        // The stream is closed before its state is checked, so an error that shows up only when
        // the data is flushed still counts as a failed write.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return false;
    }
    return true;
}

}  // namespace

KeyMap loadKeyMap(const std::filesystem::path& dataFolder, int terminalType) {
    return loadMap(dataFolder, terminalType, false);
}

KeyMap loadDefaultKeyMap(const std::filesystem::path& dataFolder, int terminalType) {
    return loadMap(dataFolder, terminalType, true);
}

bool saveUserKeyMap(const std::filesystem::path& dataFolder, int terminalType, const KeyMap& map) {
    const long offset = mapOffset(terminalType, false);
    if (offset < 0) return false;
    const std::filesystem::path path = pathIn(dataFolder);
    std::vector<uint8_t> image = readWholeFile(path);
    // A file that is missing or the wrong size is rebuilt from zeros, so every map other than the
    // one being saved is zero in the new file.
    if (image.empty()) image.assign(kFileSize, 0);
    std::copy(map.bytes().begin(), map.bytes().end(), image.begin() + offset);
    return replaceWholeFile(path, image);
}

KeyMap openForEditing(const std::filesystem::path& dataFolder, int terminalType) {
    const std::filesystem::path path = pathIn(dataFolder);
    std::error_code ec;
    // A file is created only when exists reports no error, and a failed creation is not checked
    // here; loadKeyMap then gives an all-zero map.
    if (!std::filesystem::exists(path, ec) && !ec)
        replaceWholeFile(path, std::vector<uint8_t>(kFileSize, 0));
    return loadKeyMap(dataFolder, terminalType);
}

}  // namespace kbdfile

std::string keyDefinitionText(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        // Control bytes are shown as caret pairs; for example, ESC (27) becomes "^[", since 27 +
        // 64 is '['.
        if (b < 32) {
            text += '^';
            text += static_cast<char>(b + 64);
        } else if (b < 127 && c != '^' && c != '\\') {
            text += c;
        } else {
            text += '\\';
            text += kHex[b >> 4];
            text += kHex[b & 15];
        }
    }
    return text;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

DecodedDefinition decodeKeyDefinition(std::string_view text) {
    // Only the first 255 characters are read, and cutting to 15 bytes happens after decoding.
    text = text.substr(0, std::min<std::size_t>(text.size(), kMaxDefinitionFieldLength));
    DecodedDefinition result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '^' that is the last character has no following character, so it goes to the final
        // branch and is kept as itself.
        if (c == '^' && i + 1 < text.size()) {
            result.bytes += static_cast<char>(static_cast<uint8_t>(text[i + 1]) - 64);
            ++i;
        } else if (c == '\\') {
            const int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            // A '\' without two hex digits after it makes the result a default DecodedDefinition:
            // ok is false and bytes is empty.
            if (hi < 0 || lo < 0) return {};
            result.bytes += static_cast<char>(hi * 16 + lo);
            // Together with the loop's own step, this moves past the '\' and both digits.
            i += 2;
        } else {
            result.bytes += c;
        }
    }
    if (result.bytes.size() > KeyMap::kMaxStringLength)
        result.bytes.resize(KeyMap::kMaxStringLength);
    result.ok = true;
    return result;
}

}  // namespace orv::keyboard
