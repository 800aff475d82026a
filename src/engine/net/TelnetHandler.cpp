#include "net/TelnetHandler.h"

#include "book/TerminalTypes.h"

namespace orv::net {

namespace {

enum : uint8_t {
    kSE = 240, kNOP = 241, kDM = 242, kBRK = 243, kIP = 244, kAO = 245, kAYT = 246, kEC = 247,
    kEL = 248, kGA = 249, kSB = 250, kWILL = 251, kWONT = 252, kDO = 253, kDONT = 254, kIAC = 255,
};
enum : uint8_t {
    kBinary = 0, kEcho = 1, kSga = 3, kStatus = 5, kTimingMark = 6, kTerminalType = 24, kNaws = 31,
};
constexpr uint8_t kTtypeSend = 1;

}  // namespace

TelnetHandler::TelnetHandler(book::SessionEntry& entry, HostOutput& out)
    : entry_(entry), out_(out) {}

void TelnetHandler::send(std::initializer_list<uint8_t> bytes) {
    out_.sendToHost(std::span(bytes.begin(), bytes.size()));
}

void TelnetHandler::startCommand() {
    inCommand_ = true;
    state_ = kIAC;
}

void TelnetHandler::sessionStarted() {
    inCommand_ = false;
    state_ = 0;
    ttypePending_ = false;
    reporting_ = false;
    skippingSubnegotiation_ = false;
    nawsOffered_ = false;
}

void TelnetHandler::sendOpeningRequests() {
    send({kIAC, kWILL, kNaws});
    nawsOffered_ = true;
    if (entry_.local_echo == 0) send({kIAC, kDO, kEcho});
    if (entry_.telnet_binary != 0) send({kIAC, kDO, kBinary});
}

void TelnetHandler::sendWindowSizeReport() {
    send({kIAC, kSB, kNaws, 0, static_cast<uint8_t>(columns_), 0, static_cast<uint8_t>(rows_), kIAC,
          kSE});
}

TelnetHandler::Result TelnetHandler::byte(uint8_t b) {
    const uint8_t p = state_;
    state_ = b;

    // The payload of a subnegotiation we never agreed to is skipped up to IAC SE, so it never
    // reaches the screen. An IAC IAC inside it is one escaped data byte.
    if (skippingSubnegotiation_) {
        if (p == kIAC && b == kSE) {
            skippingSubnegotiation_ = false;
            inCommand_ = false;
            return Result::Done;
        }
        if (p == kIAC && b == kIAC) state_ = 0;
        return Result::Continue;
    }

    switch (b) {
        case kWILL: case kWONT: case kDO: case kDONT:  // the verb waits for its option
        case kSB:                                      // the option follows
            return Result::Continue;
        case kSE:
            if (ttypePending_) {
                std::string_view id = book::textOf(entry_.terminal_id);
                if (id.empty()) id = book::defaultTerminalId(entry_.terminal_type);
                std::vector<uint8_t> answer{kIAC, kSB, kTerminalType, 0};
                answer.insert(answer.end(), id.begin(), id.end());
                answer.push_back(kIAC);
                answer.push_back(kSE);
                out_.sendToHost(answer);
                ttypePending_ = false;
            }
            break;
        case kNOP: case kDM: case kBRK: case kIP: case kAO: case kEC: case kEL: case kGA:
            break;
        case kAYT:
            send({kIAC, kNOP});
            break;
        case kIAC:
            return iacAfter(p);
        default:
            return option(b, p);
    }
    inCommand_ = false;
    return Result::Done;
}

TelnetHandler::Result TelnetHandler::iacAfter(uint8_t p) {
    switch (p) {
        case kIAC:  // IAC IAC: one data byte 255; the state byte stays 255 until it is shown
            inCommand_ = false;
            return Result::Data255;
        case kDO: send({kIAC, kWILL, kIAC}); break;   // EXTENDED-OPTIONS-LIST
        case kWILL: send({kIAC, kDO, kIAC}); break;
        case kDONT: send({kIAC, kWONT, kIAC}); break;
        case kWONT: send({kIAC, kDONT, kIAC}); break;
        default:
            return Result::Continue;
    }
    inCommand_ = false;
    state_ = 0;  // so that the host's next IAC starts a new command
    return Result::Done;
}

TelnetHandler::Result TelnetHandler::option(uint8_t x, uint8_t p) {
    const bool verb = p == kDO || p == kDONT || p == kWILL || p == kWONT;
    switch (x) {
        case kBinary:
            if (p == kDO && entry_.telnet_binary == 0) {
                send({kIAC, kWILL, kBinary});
                entry_.telnet_binary = 1;
            } else if (p == kDONT && entry_.telnet_binary != 0) {
                entry_.telnet_binary = 0;
                send({kIAC, kWONT, kBinary});
            } else if (p == kWILL) {
                entry_.telnet_binary = 1;
            } else if (p == kWONT) {
                entry_.telnet_binary = 0;
            }
            break;
        case kEcho:
            if (p == kDO) send({kIAC, kWONT, kEcho});
            else if (p == kWILL) entry_.local_echo = 0;  // the host echoes
            else if (p == kWONT) entry_.local_echo = 1;
            break;
        case kSga:
            if (p == kDO) send({kIAC, kWILL, kSga});
            else if (p == kDONT) send({kIAC, kWONT, kSga});
            else if (p == kWILL) send({kIAC, kDO, kSga});
            break;
        case kStatus:
            if (p == kDO || p == kDONT) send({kIAC, kWONT, kStatus});
            else if (p == kWILL || p == kWONT) send({kIAC, kDONT, kStatus});
            break;
        case kTimingMark:
            if (p == kDO) send({kIAC, kWONT, kTimingMark});
            else if (p == kWILL) send({kIAC, kDONT, kTimingMark});
            break;
        case kTerminalType:
            if (p == kDO) send({kIAC, kWILL, kTerminalType});
            else if (p == kSB) return Result::Continue;  // the subcommand follows
            break;
        case kNaws:
            if (p == kDO && !nawsOffered_) {
                // A host that asks before our offer (the opening requests wait for a firewall
                // script) waits for WILL NAWS before it goes on.
                send({kIAC, kWILL, kNaws});
                nawsOffered_ = true;
            }
            if (p == kDO || p == kWILL) {
                reporting_ = true;
                sendWindowSizeReport();
            } else {
                reporting_ = false;
            }
            break;
        default:
            if (p == kDO || p == kDONT) send({kIAC, kWONT, x});
            else if (p == kWILL || p == kWONT) send({kIAC, kDONT, x});
            break;
    }
    if (!verb) {
        if (p == kTerminalType && x == kTtypeSend) {
            ttypePending_ = true;  // answered at the following IAC SE
        } else if (p == kSB || p == kTerminalType) {
            // A subnegotiation of an option we refused, or a terminal-type subcommand other than
            // SEND: its payload is skipped up to IAC SE instead of being shown.
            skippingSubnegotiation_ = true;
            return Result::Continue;
        }
    }
    inCommand_ = false;
    return Result::Done;
}

}  // namespace orv::net
