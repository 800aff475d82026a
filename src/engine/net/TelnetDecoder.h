#pragma once
// Telnet decoding for a consumer of plain host data (a file transfer, the headless pass-through):
// a chunk as read from the network becomes its data bytes, and every command in it is handed to
// the session's one TelnetHandler, which answers it. The state lives in the handler and here, so a
// command or an IAC IAC pair split between two reads is decoded as if it came in one.

#include <cstdint>
#include <span>
#include <vector>

#include "net/TelnetHandler.h"

namespace orv::net {

class TelnetDecoder {
  public:
    explicit TelnetDecoder(TelnetHandler& handler) : telnet_(handler) {}

    // The NVT rule for received data: while the host is not sending binary, the NUL that follows
    // a CR is dropped (the host sends a bare CR as CR NUL). Off, every data byte is kept.
    void setNvtReceive(bool on) { nvt_ = on; }
    bool nvtReceive() const { return nvt_; }
    // Whether the last data byte delivered was a CR (its NUL may still come in the next read).
    bool afterCr() const { return afterCr_; }
    void setAfterCr(bool on) { afterCr_ = on; }

    // Appends the data bytes of chunk to out: commands taken out and answered, IAC IAC as one
    // 255, and with the NVT rule the NUL of CR NUL dropped.
    void decode(std::span<const uint8_t> chunk, std::vector<uint8_t>& out);
    // One byte: the data byte it stands for, or -1 when it was protocol (or a dropped NUL).
    int decodeByte(uint8_t b);

  private:
    TelnetHandler& telnet_;
    bool nvt_ = false;
    bool afterCr_ = false;
};

}  // namespace orv::net
