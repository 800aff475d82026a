#include "session/TransferEngines.h"

#include <string>
#include <vector>

#include "session/TransferRunner.h"
#include "xfer/ZmodemReceiver.h"
#include "xfer/ZmodemSender.h"

namespace orv::session {

namespace {

xfer::ZmodemOptions zmodemOptions(const book::SessionEntry& e) {
    xfer::ZmodemOptions o;
    o.skip_existing = e.zmodem_skip_existing != 0;
    o.crash_recover = e.zmodem_crash_recover != 0;
    o.segmented = e.zmodem_segmented != 0;
    o.escape_control = e.zmodem_escape_control != 0;
    o.keep_backup = e.keep_backup != 0;
    o.max_errors = transferMaxErrors(e);
    return o;
}

std::vector<std::string> sendPaths(const TransferRequest& r) {
    std::vector<std::string> paths;
    for (const QString& f : r.files) paths.push_back(f.toStdString());
    return paths;
}

}  // namespace

int transferMaxErrors(const book::SessionEntry& entry) {
    return entry.max_errors == 0 ? 5 : int(entry.max_errors);
}

std::unique_ptr<xfer::TransferEngine> makeTransferEngine(const TransferEngineParts& p) {
    switch (p.request.protocol) {
        case xfer::TransferProtocol::Zmodem:
            if (p.request.send)
                return std::make_unique<xfer::ZmodemSender>(
                    p.out, p.events, p.files, zmodemOptions(p.entry), sendPaths(p.request));
            return std::make_unique<xfer::ZmodemReceiver>(p.out, p.events, p.files,
                                                          zmodemOptions(p.entry));
        case xfer::TransferProtocol::Ascii:
        case xfer::TransferProtocol::Kermit:
        case xfer::TransferProtocol::Xmodem:
        case xfer::TransferProtocol::XmodemCrc:
        case xfer::TransferProtocol::Xmodem1k:
        case xfer::TransferProtocol::Ymodem:
        case xfer::TransferProtocol::YmodemG:
            break;
    }
    return nullptr;
}

}  // namespace orv::session
