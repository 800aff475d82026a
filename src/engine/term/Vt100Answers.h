#pragma once
// The answers of the VT100 family and SCO-ANSI to the host's requests, byte for byte. None of
// them contains a byte the host sent.

#include <string>

namespace orv::term {

enum class Vt100Request { Status, DeviceAttributes, CursorPosition, UserDefinedKeys };

// type is the terminal type (2, 4..7, 9); eightBit is the S8C1T flag; row and column are 1-based
// and only used by the cursor position report. An empty result means no answer.
std::string vt100Answer(Vt100Request request, int type, bool eightBit, int row = 0, int column = 0);

}  // namespace orv::term
