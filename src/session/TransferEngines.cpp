/*
 * Builds file transfer engines for a session. Option builders turn the entry's fields into each
 * protocol's options. Small maker functions pass the request's files or receive name to each
 * engine's constructor. The kEngines table maps a protocol and direction to one of these makers.
 * makeTransferEngine and transferEngineAvailable both look up that table. The Kermit timeout is a
 * value shared across transfers: every Kermit engine is built with it, and keepPeerSettings
 * replaces it with the timeout the peer used.
 */
#include "session/TransferEngines.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "session/TransferRunner.h"
#include "xfer/AsciiReceiver.h"
#include "xfer/AsciiSender.h"
#include "xfer/KermitReceiver.h"
#include "xfer/KermitSender.h"
#include "xfer/XmodemReceiver.h"
#include "xfer/XmodemSender.h"
#include "xfer/YmodemSender.h"
#include "xfer/ZmodemReceiver.h"
#include "xfer/ZmodemSender.h"

namespace orv::session {

namespace {

// Each flag is nonzero-means-on in the entry; the error limit goes through transferMaxErrors.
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

// Shared by the XMODEM receiver and the XMODEM and YMODEM senders; the exact variant comes from
// the request's protocol.
xfer::XmodemOptions xmodemOptions(const TransferEngineParts& p) {
    xfer::XmodemOptions o;
    o.protocol = p.request.protocol;
    o.keep_backup = p.entry.keep_backup != 0;
    o.max_errors = transferMaxErrors(p.entry);
    o.header_turnaround_ms = 100;     // see XmodemOptions
    o.block_pace_after_loss_ms = 20;  // see XmodemOptions
    return o;
}

// Timeout in seconds given to every Kermit engine built from now on; setKermitTime keeps it within
// 1..60.
int kermit_time_s = 10;

xfer::KermitOptions kermitOptions(const book::SessionEntry& e) {
    xfer::KermitOptions o;
    o.timeout_s = kermit_time_s;
    o.packet_size = e.kermit_packet_size;
    o.eight_bit_prefix = e.kermit_8bit_prefix != 0;
    o.keep_backup = e.keep_backup != 0;
    o.max_errors = transferMaxErrors(e);
    return o;
}

// The entry keeps a character as up to two bytes, unused ones zero.
std::string asciiChar(const std::array<uint8_t, 2>& c) {
    // Stops at the first zero byte. For example {13, 0} gives "\r", and {0, 10} gives "" because
    // the second byte is never read.
    std::string s;
    for (uint8_t b : c) {
        if (b == 0) break;
        s.push_back(char(b));
    }
    return s;
}

xfer::AsciiOptions asciiOptions(const book::SessionEntry& e) {
    xfer::AsciiOptions o;
    o.strip_lf = e.ascii_strip_lf != 0;
    o.start_char = asciiChar(e.ascii_start_char);
    o.end_char = asciiChar(e.ascii_end_char);
    // A negative delay in the entry becomes no delay.
    o.line_delay_ms = uint32_t(std::max<int>(e.ascii_line_delay, 0));
    o.char_delay_ms = uint32_t(std::max<int>(e.ascii_char_delay, 0));
    o.max_errors = transferMaxErrors(e);
    return o;
}

std::vector<std::string> sendPaths(const TransferRequest& r) {
    std::vector<std::string> paths;
    for (const QString& f : r.files) paths.push_back(f.toStdString());
    return paths;
}

// The one file of a single-file send; "" (a file open error) when none was given.
std::string firstPath(const TransferRequest& r) {
    return r.files.isEmpty() ? std::string() : r.files.front().toStdString();
}

}  // namespace

int transferMaxErrors(const book::SessionEntry& entry) {
    // A stored limit of 0 means 5 errors.
    return entry.max_errors == 0 ? 5 : int(entry.max_errors);
}

int kermitTime() { return kermit_time_s; }

// Values below 1 fall back to 10 and values above 60 are capped, so 0 gives 10, 90 gives 60 and 30
// stays 30.
void setKermitTime(int seconds) { kermit_time_s = seconds < 1 ? 10 : std::min(seconds, 60); }

void keepPeerSettings(const xfer::TransferEngine& engine) {
    // Only Kermit engines carry a peer timeout; for any other engine the stored time is left as it
    // is.
    if (auto* rx = dynamic_cast<const xfer::KermitReceiver*>(&engine))
        setKermitTime(rx->peerTimeout());
    else if (auto* tx = dynamic_cast<const xfer::KermitSender*>(&engine))
        setKermitTime(tx->peerTimeout());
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

// Receives without names write the file the user chose; the host never names it.
std::string receiveName(const TransferEngineParts& p) {
    // The name comes from the engine's file access, given the path the user chose for the
    // download.
    return p.files.receiveInto(p.request.receivePath);
}

Engine asciiReceiver(const TransferEngineParts& p) {
    return std::make_unique<xfer::AsciiReceiver>(p.out, p.events, p.files, asciiOptions(p.entry),
                                                 receiveName(p));
}

Engine asciiSender(const TransferEngineParts& p) {
    return std::make_unique<xfer::AsciiSender>(p.out, p.events, p.files, asciiOptions(p.entry),
                                               firstPath(p.request));
}

Engine kermitReceiver(const TransferEngineParts& p) {
    return std::make_unique<xfer::KermitReceiver>(p.out, p.events, p.files, kermitOptions(p.entry));
}

Engine kermitSender(const TransferEngineParts& p) {
    return std::make_unique<xfer::KermitSender>(p.out, p.events, p.files, kermitOptions(p.entry),
                                                sendPaths(p.request));
}

// XMODEM names its file after the user's choice; YMODEM takes names from block 0 into the
// download folder.
Engine xmodemReceiver(const TransferEngineParts& p) {
    // A batch protocol gets an empty name, so the receiver takes names from the transfer.
    bool named = xfer::protocolIsBatch(p.request.protocol);
    return std::make_unique<xfer::XmodemReceiver>(p.out, p.events, p.files, xmodemOptions(p),
                                                  named ? std::string() : receiveName(p));
}

Engine xmodemSender(const TransferEngineParts& p) {
    return std::make_unique<xfer::XmodemSender>(p.out, p.events, p.files, xmodemOptions(p),
                                                firstPath(p.request));
}

Engine ymodemSender(const TransferEngineParts& p) {
    return std::make_unique<xfer::YmodemSender>(p.out, p.events, p.files, xmodemOptions(p),
                                                sendPaths(p.request));
}

// The engines there are; a protocol missing here is "not available yet".
struct EngineMakers {
    xfer::TransferProtocol protocol;
    EngineMaker receive;
    EngineMaker send;
};
// Each protocol appears once. YMODEM and YMODEM-G receive with the XMODEM receiver and send with
// the YMODEM sender.
constexpr EngineMakers kEngines[] = {
    {xfer::TransferProtocol::Ascii, &asciiReceiver, &asciiSender},
    {xfer::TransferProtocol::Kermit, &kermitReceiver, &kermitSender},
    {xfer::TransferProtocol::Zmodem, &zmodemReceiver, &zmodemSender},
    {xfer::TransferProtocol::Xmodem, &xmodemReceiver, &xmodemSender},
    {xfer::TransferProtocol::XmodemCrc, &xmodemReceiver, &xmodemSender},
    {xfer::TransferProtocol::Xmodem1k, &xmodemReceiver, &xmodemSender},
    {xfer::TransferProtocol::Ymodem, &xmodemReceiver, &ymodemSender},
    {xfer::TransferProtocol::YmodemG, &xmodemReceiver, &ymodemSender},
};

EngineMaker makerFor(xfer::TransferProtocol protocol, bool send) {
    // A linear scan that returns the first match; a protocol not in the table gives nullptr in
    // both directions.
    for (const EngineMakers& e : kEngines)
        if (e.protocol == protocol) return send ? e.send : e.receive;
    return nullptr;
}

}  // namespace

std::unique_ptr<xfer::TransferEngine> makeTransferEngine(const TransferEngineParts& p) {
    EngineMaker make = makerFor(p.request.protocol, p.request.send);
    // Null when the protocol has no engine for the requested direction.
    return make ? make(p) : nullptr;
}

bool transferEngineAvailable(xfer::TransferProtocol protocol, bool send) {
    // Uses the same lookup as makeTransferEngine, so the two always agree.
    return makerFor(protocol, send) != nullptr;
}

}  // namespace orv::session
