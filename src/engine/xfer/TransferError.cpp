/*
 * Maps the negative result codes of TransferError.h to the texts the transfer window shows,
 * through one table indexed by the code's magnitude.
 */
#include "xfer/TransferError.h"

#include <array>

namespace orv::xfer {

std::string_view transferErrorText(int code) {
    static constexpr std::array<std::string_view, 16> kTexts{"timeout",
                                                             "crc error",
                                                             "bad packet",
                                                             "file open error",
                                                             "file seek/write error",
                                                             "Bad header",
                                                             "Bad char",
                                                             "max error exceeded",
                                                             "file read error",
                                                             "cancel received",
                                                             "user cancelled",
                                                             "Protocol Error",
                                                             "Bad sequence error",
                                                             "NAK Received",
                                                             "Sender is not there",
                                                             "Lost Connection"};
    // Zero, positive codes and anything below -16 give an empty view, which also keeps the index
    // inside the table.
    if (code > -1 || code < -16) return {};
    // Code -n reads entry n-1: -1 gives "timeout", -16 gives "Lost Connection", so the table order
    // has to follow the numbering of the xfer_error constants.
    return kTexts[static_cast<size_t>(-code - 1)];
}

}  // namespace orv::xfer
