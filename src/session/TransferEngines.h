#pragma once
// Builds the engine of a transfer's protocol and direction. Adding a protocol is one case here:
// its engine takes the same parts and the entry's options for it.

#include <memory>

#include "book/SessionEntry.h"
#include "net/HostOutput.h"
#include "session/TransferFiles.h"
#include "xfer/TransferEngine.h"
#include "xfer/TransferEvents.h"
#include "xfer/TransferProtocol.h"

namespace orv::session {

struct TransferRequest;

struct TransferEngineParts {
    net::HostOutput& out;
    xfer::TransferEvents& events;
    TransferFiles& files;
    const book::SessionEntry& entry;
    const TransferRequest& request;
};

// nullptr: the protocol is not available yet.
std::unique_ptr<xfer::TransferEngine> makeTransferEngine(const TransferEngineParts& parts);
// Whether an engine exists for that protocol and direction.
bool transferEngineAvailable(xfer::TransferProtocol protocol, bool send);

// The retry limit of a transfer: the entry's max_errors, 0 taken as 5.
int transferMaxErrors(const book::SessionEntry& entry);

// Kermit's TIME (seconds) outlives a transfer: 10 at program start, then the last value a peer
// sent (1..60). Every Kermit transfer starts with it.
int kermitTime();
void setKermitTime(int seconds);
// After a transfer: keeps what the peer told that outlives it (Kermit's TIME).
void keepPeerSettings(const xfer::TransferEngine& engine);

}  // namespace orv::session
