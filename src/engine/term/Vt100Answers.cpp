#include "term/Vt100Answers.h"

namespace orv::term {

namespace {

// ESC [ in 7-bit form, the single byte CSI (155) in 8-bit form.
std::string csi(bool eightBit) { return eightBit ? std::string("\x9b") : std::string("\x1b["); }

const char* deviceAttributes(int type) {
    switch (type) {
        case 5:
            return "?6c";
        case 6:
            return "?62;1;2;9;11;14c";
        case 7:
            return "?63;1;2;9;11;14c";
        case 9:
            return nullptr;  // SCO-ANSI does not answer
        default:
            return "?1;2c";
    }
}

// VT100 and "VT100(Ansi Color)" keep the status and device-attribute answers in 7-bit form.
bool sevenBitOnly(int type) { return type == 2 || type == 4; }

}  // namespace

std::string vt100Answer(Vt100Request request, int type, bool eightBit, int row, int column) {
    switch (request) {
        case Vt100Request::Status:
            return csi(eightBit && !sevenBitOnly(type)) + "0n";
        case Vt100Request::DeviceAttributes: {
            const char* da = deviceAttributes(type);
            return da ? csi(eightBit && !sevenBitOnly(type)) + da : std::string();
        }
        case Vt100Request::CursorPosition:
            return csi(eightBit) + std::to_string(row) + ";" + std::to_string(column) + "R";
        case Vt100Request::UserDefinedKeys:
            return csi(eightBit) + "?20n";
    }
    return {};
}

}  // namespace orv::term
