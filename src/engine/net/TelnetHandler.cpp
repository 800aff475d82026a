#include "net/TelnetHandler.h"

#include "book/TerminalTypes.h"

namespace orv::net {

namespace {

enum : uint8_t {
    kSE = 240,
    kNOP = 241,
    kDM = 242,
    kAYT = 246,
    kSB = 250,
    kWILL = 251,
    kWONT = 252,
    kDO = 253,
    kDONT = 254,
    kIAC = 255,
};
enum : uint8_t {
    kBinary = 0,
    kEcho = 1,
    kSga = 3,
    kTerminalType = 24,
    kNaws = 31,
    kExtendedOptions = 255,
};
constexpr uint8_t kTtypeSend = 1;

// The options we agree to do when the host asks (DO); every other one is refused.
bool weDo(uint8_t x) {
    return x == kBinary || x == kSga || x == kTerminalType || x == kNaws || x == kExtendedOptions;
}

}  // namespace

TelnetHandler::TelnetHandler(book::SessionEntry& entry, HostOutput& out)
    : entry_(entry), out_(out) {}

void TelnetHandler::send(std::initializer_list<uint8_t> bytes) {
    out_.sendToHost(std::span(bytes.begin(), bytes.size()));
}

void TelnetHandler::startCommand() {
    inCommand_ = true;
    state_ = kIAC;
    phase_ = Phase::Command;
}

void TelnetHandler::sessionStarted() {
    inCommand_ = false;
    state_ = 0;
    phase_ = Phase::Command;
    ttypeSend_ = false;
    reporting_ = false;
    options_.reset();
}

void TelnetHandler::sendOpeningRequests() {
    // Requests only for a change: an option the host already started is not asked for again.
    if (options_.ours(kNaws) != State::On) {
        send({kIAC, kWILL, kNaws});
        options_.setOurs(kNaws, State::Asked);
    }
    if (entry_.local_echo == 0 && options_.its(kEcho) != State::On) {
        send({kIAC, kDO, kEcho});
        options_.setIts(kEcho, State::Asked);
    }
    if (entry_.telnet_binary != 0 && options_.its(kBinary) != State::On) {
        send({kIAC, kDO, kBinary});
        options_.setIts(kBinary, State::Asked);
    }
}

void TelnetHandler::sendWindowSizeReport() {
    send({kIAC, kSB, kNaws, 0, static_cast<uint8_t>(columns_), 0, static_cast<uint8_t>(rows_), kIAC,
          kSE});
}

void TelnetHandler::sendTerminalType() {
    std::string_view id = book::textOf(entry_.terminal_id);
    if (id.empty()) id = book::defaultTerminalId(entry_.terminal_type);
    std::vector<uint8_t> answer{kIAC, kSB, kTerminalType, 0};
    answer.insert(answer.end(), id.begin(), id.end());
    answer.push_back(kIAC);
    answer.push_back(kSE);
    out_.sendToHost(answer);
}

TelnetHandler::Result TelnetHandler::byte(uint8_t b) {
    state_ = b;
    switch (phase_) {
        case Phase::Command:
            return command(b);
        case Phase::Option:  // any value is an option code here, 255 (EXTENDED-OPTIONS-LIST) too
            negotiate(verb_, b);
            return end();
        case Phase::SubOption:
            phase_ = b == kTerminalType ? Phase::TtypeCommand : Phase::Payload;
            return Result::Continue;
        case Phase::TtypeCommand:
            // SEND is answered once its IAC SE has arrived; anything between is skipped.
            ttypeSend_ = b == kTtypeSend;
            phase_ = b == kIAC ? Phase::PayloadIac : Phase::Payload;
            return Result::Continue;
        case Phase::Payload:
            if (b == kIAC) phase_ = Phase::PayloadIac;
            return Result::Continue;
        case Phase::PayloadIac:
            return payloadIac(b);
    }
    return end();
}

TelnetHandler::Result TelnetHandler::end() {
    inCommand_ = false;
    phase_ = Phase::Command;
    if (state_ == kIAC) state_ = 0;  // so that the host's next IAC starts a new command
    return Result::Done;
}

TelnetHandler::Result TelnetHandler::command(uint8_t b) {
    switch (b) {
        case kWILL:
        case kWONT:
        case kDO:
        case kDONT:  // the option follows
            verb_ = b;
            phase_ = Phase::Option;
            return Result::Continue;
        case kSB:
            ttypeSend_ = false;
            phase_ = Phase::SubOption;
            return Result::Continue;
        case kAYT:
            send({kIAC, kNOP});
            return end();
        case kIAC:  // IAC IAC: one data byte 255; the state byte stays 255 until it is shown
            inCommand_ = false;
            return Result::Data255;
        case kDM:  // the host's Synch: it has discarded output it had written
            ++synchs_;
            return end();
        default:  // SE, NOP, BRK, IP, AO, EC, EL, GA, and codes we do not know
            return end();
    }
}

// The payload of a subnegotiation never reaches the screen: it ends at IAC SE, and IAC IAC in it
// is one escaped payload byte. Any other command after an IAC breaks the subnegotiation off and
// is carried out, so a host that never sends IAC SE cannot hide the rest of the session.
TelnetHandler::Result TelnetHandler::payloadIac(uint8_t b) {
    if (b == kSE) {
        if (ttypeSend_) sendTerminalType();
        ttypeSend_ = false;
        return end();
    }
    if (b == kIAC) {
        phase_ = Phase::Payload;
        state_ = 0;
        return Result::Continue;
    }
    ttypeSend_ = false;
    phase_ = Phase::Command;
    return command(b);
}

void TelnetHandler::negotiate(uint8_t verb, uint8_t option) {
    switch (verb) {
        case kDO:
            hostAsksDo(option);
            break;
        case kDONT:
            hostAsksDont(option);
            break;
        case kWILL:
            hostOffersWill(option);
            break;
        default:
            hostOffersWont(option);
            break;
    }
}

void TelnetHandler::hostAsksDo(uint8_t x) {
    switch (options_.ours(x)) {
        case State::On:
            return;         // already so: not answered
        case State::Asked:  // the answer to our own offer
            options_.setOurs(x, State::On);
            weStarted(x);
            return;
        case State::Off:
            break;
    }
    if (weDo(x)) {
        options_.setOurs(x, State::On);
        send({kIAC, kWILL, x});
        weStarted(x);
    } else {
        send({kIAC, kWONT, x});
    }
}

void TelnetHandler::hostAsksDont(uint8_t x) {
    const State was = options_.ours(x);
    if (was == State::Off) return;  // already off: a refusal is not answered with a refusal
    options_.setOurs(x, State::Off);
    if (was == State::On) send({kIAC, kWONT, x});  // an offer refused needs no answer
    weStopped(x);
}

void TelnetHandler::hostOffersWill(uint8_t x) {
    switch (options_.its(x)) {
        case State::On:
            return;
        case State::Asked:
            options_.setIts(x, State::On);
            hostStarted(x);
            return;
        case State::Off:
            break;
    }
    switch (x) {
        case kBinary:
        case kEcho:
        case kNaws:  // taken without an answer
            options_.setIts(x, State::On);
            hostStarted(x);
            break;
        case kSga:
        case kExtendedOptions:
            options_.setIts(x, State::On);
            send({kIAC, kDO, x});
            break;
        case kTerminalType:  // we never ask for the host's terminal type: ignored
            break;
        default:
            send({kIAC, kDONT, x});
            break;
    }
}

void TelnetHandler::hostOffersWont(uint8_t x) {
    const State was = options_.its(x);
    if (was == State::Off) return;
    options_.setIts(x, State::Off);
    if (was == State::On) send({kIAC, kDONT, x});
    hostStopped(x);
}

void TelnetHandler::weStarted(uint8_t x) {
    if (x == kBinary) entry_.telnet_binary = 1;
    if (x == kNaws) {
        reporting_ = true;
        sendWindowSizeReport();
    }
}

void TelnetHandler::weStopped(uint8_t x) {
    if (x == kBinary) entry_.telnet_binary = 0;
    if (x == kNaws) reporting_ = options_.its(kNaws) == State::On;
}

void TelnetHandler::hostStarted(uint8_t x) {
    if (x == kBinary) entry_.telnet_binary = 1;
    if (x == kEcho) entry_.local_echo = 0;  // the host echoes
    if (x == kNaws) {
        reporting_ = true;
        sendWindowSizeReport();
    }
}

void TelnetHandler::hostStopped(uint8_t x) {
    if (x == kBinary) entry_.telnet_binary = 0;
    if (x == kEcho) entry_.local_echo = 1;
    if (x == kNaws) reporting_ = options_.ours(kNaws) == State::On;
}

}  // namespace orv::net
