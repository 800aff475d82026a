#pragma once
// The Telnet command handler: the dispatcher hands it every byte from an IAC on until it declares
// the command finished. It answers the host from a fixed policy and keeps the negotiated state.
// Option negotiation follows RFC 1143: a request for the state an option is already in is never
// answered, so a host that confirms everything cannot start an endless exchange.

#include <cstdint>
#include <initializer_list>

#include "book/SessionEntry.h"
#include "net/HostOutput.h"
#include "net/TelnetOptionStates.h"

namespace orv::net {

class TelnetHandler {
  public:
    // binary and local echo are the entry's telnet_binary and local_echo; the terminal id is read
    // from the entry when the host asks.
    TelnetHandler(book::SessionEntry& entry, HostOutput& out);

    enum class Result {
        Continue,  // the command goes on: keep handing bytes here
        Done,      // the command ended
        Data255,   // IAC IAC: the command ended and one data byte 255 is to be shown
    };

    bool commandInProgress() const { return inCommand_; }
    uint8_t stateByte() const { return state_; }
    // The dispatcher took an IAC: the command starts, the state byte becomes 255.
    void startCommand();
    // Handle one byte of the command.
    Result byte(uint8_t b);
    // After the dispatcher showed the data byte of IAC IAC.
    void dataByteShown() { state_ = 0; }

    // A session was established: state byte 0, no command, window-size reporting off, every
    // option off.
    void sessionStarted();
    // WILL NAWS; DO ECHO when local_echo is 0; DO BINARY when telnet_binary is set.
    void sendOpeningRequests();
    // IAC SB NAWS 0 c 0 r IAC SE with the terminal's current size.
    void sendWindowSizeReport();
    // The terminal's current size, for the window-size report.
    void setTerminalSize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
    }
    bool reportingWindowSize() const { return reporting_; }
    // Each direction of BINARY on its own: the host sends binary once it said WILL BINARY and it
    // was agreed; we send binary once we said WILL BINARY and the host agreed. Outside binary the
    // NVT rules apply to that direction (a bare CR travels as CR NUL).
    bool hostSendsBinary() const { return options_.its(0) == TelnetOptionStates::State::On; }
    bool weSendBinary() const { return options_.ours(0) == TelnetOptionStates::State::On; }
    void setReportingWindowSize(bool on) { reporting_ = on; }
    // How many Synch signals (IAC DM) the host has sent: each says that the host's terminal
    // discarded output it had written, which may have held an answer a transfer waits for.
    uint64_t synchCount() const { return synchs_; }

  private:
    // Where in a command the next byte falls.
    enum class Phase : uint8_t {
        Command,       // after IAC: the command code
        Option,        // after WILL, WONT, DO or DONT: the option code, whatever its value
        SubOption,     // after SB: the option being subnegotiated
        TtypeCommand,  // after SB TERMINAL-TYPE: the subcommand
        Payload,       // inside a subnegotiation, up to IAC SE
        PayloadIac,    // an IAC inside a subnegotiation
    };
    using State = TelnetOptionStates::State;

    void send(std::initializer_list<uint8_t> bytes);
    Result end();
    Result command(uint8_t b);
    Result payloadIac(uint8_t b);
    void sendTerminalType();
    void negotiate(uint8_t verb, uint8_t option);
    void hostAsksDo(uint8_t x);
    void hostAsksDont(uint8_t x);
    void hostOffersWill(uint8_t x);
    void hostOffersWont(uint8_t x);
    void weStarted(uint8_t x);    // our side of x is now on
    void weStopped(uint8_t x);    // our side of x is now off
    void hostStarted(uint8_t x);  // the host's side of x is now on
    void hostStopped(uint8_t x);  // the host's side of x is now off

    book::SessionEntry& entry_;
    HostOutput& out_;
    TelnetOptionStates options_;
    bool inCommand_ = false;
    uint8_t state_ = 0;
    Phase phase_ = Phase::Command;
    uint8_t verb_ = 0;
    bool ttypeSend_ = false;  // SB TERMINAL-TYPE SEND: answered at its IAC SE
    bool reporting_ = false;
    int columns_ = 80;
    int rows_ = 24;
    uint64_t synchs_ = 0;
};

}  // namespace orv::net
