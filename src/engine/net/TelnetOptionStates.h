#pragma once
// The negotiated state of every Telnet option on both sides of the connection, kept the way
// RFC 1143 describes: an option is off, on, or asked for by us and not yet answered. The handler
// reads it to tell a request that changes an option from one for the state it is already in
// (which is never answered, so two parties that confirm everything cannot loop).

#include <array>
#include <cstdint>

namespace orv::net {

class TelnetOptionStates {
  public:
    enum class State : uint8_t { Off, On, Asked };

    // Ours: what we do (the host sends DO / DONT). Its: what the host does (WILL / WONT).
    State ours(uint8_t option) const { return ours_[option]; }
    State its(uint8_t option) const { return its_[option]; }
    void setOurs(uint8_t option, State s) { ours_[option] = s; }
    void setIts(uint8_t option, State s) { its_[option] = s; }
    void reset() {
        ours_.fill(State::Off);
        its_.fill(State::Off);
    }

  private:
    std::array<State, 256> ours_{};
    std::array<State, 256> its_{};
};

}  // namespace orv::net
