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

namespace {

using Engine = std::unique_ptr<xfer::TransferEngine>;
using EngineMaker = Engine (*)(const TransferEngineParts&);

Engine zmodemReceiver(const TransferEngineParts& p) {
    return std::make_unique<xfer::ZmodemReceiver>(p.out, p.events, p.files, zmodemOptions(p.entry));
}

Engine zmodemSender(const TransferEngineParts& p) {
    return std::make_unique<xfer::ZmodemSender>(p.out, p.events, p.files, zmodemOptions(p.entry),
                                                sendPaths(p.request));
}

// The engines there are; a protocol missing here is "not available yet".
struct EngineMakers {
    xfer::TransferProtocol protocol;
    EngineMaker receive;
    EngineMaker send;
};
constexpr EngineMakers kEngines[] = {
    {xfer::TransferProtocol::Zmodem, &zmodemReceiver, &zmodemSender},
};

EngineMaker makerFor(xfer::TransferProtocol protocol, bool send) {
    for (const EngineMakers& e : kEngines)
        if (e.protocol == protocol) return send ? e.send : e.receive;
    return nullptr;
}

}  // namespace

std::unique_ptr<xfer::TransferEngine> makeTransferEngine(const TransferEngineParts& p) {
    EngineMaker make = makerFor(p.request.protocol, p.request.send);
    return make ? make(p) : nullptr;
}

bool transferEngineAvailable(xfer::TransferProtocol protocol, bool send) {
    return makerFor(protocol, send) != nullptr;
}

}  // namespace orv::session
