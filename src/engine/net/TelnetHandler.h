#pragma once
// The Telnet command handler: the dispatcher hands it every byte from an IAC on until it declares
// the command finished. It answers the host from a fixed policy and keeps the negotiated state.

#include <cstdint>
#include <initializer_list>

#include "book/SessionEntry.h"
#include "net/HostOutput.h"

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

    // A session was established: state byte 0, no command, window-size reporting off.
    void sessionStarted();
    // WILL NAWS; DO ECHO when local_echo is 0; DO BINARY when telnet_binary is set.
    void sendOpeningRequests();
    // IAC SB NAWS 0 c 0 r IAC SE with the terminal's current size.
    void sendWindowSizeReport();
    // The terminal's current size, for the window-size report.
    void setTerminalSize(int columns, int rows) { columns_ = columns; rows_ = rows; }
    bool reportingWindowSize() const { return reporting_; }
    void setReportingWindowSize(bool on) { reporting_ = on; }

private:
    void send(std::initializer_list<uint8_t> bytes);
    Result iacAfter(uint8_t previous);
    Result option(uint8_t option, uint8_t previous);
    book::SessionEntry& entry_;
    HostOutput& out_;
    bool inCommand_ = false;
    uint8_t state_ = 0;
    bool ttypePending_ = false;
    bool reporting_ = false;
    bool skippingSubnegotiation_ = false;
    bool nawsOffered_ = false;  // WILL NAWS has been sent this session
    int columns_ = 80;
    int rows_ = 24;
};

}  // namespace orv::net
