#pragma once
// Shows locally echoed keys on a terminal as if the host had sent them.

#include "keyboard/TypedSender.h"
#include "term/Terminal.h"

namespace orv::keyboard {

class TerminalEchoSink : public EchoSink {
  public:
    explicit TerminalEchoSink(term::Terminal& terminal) : terminal_(terminal) {}
    // Through the control-character display when display_controls is set, else the dispatcher.
    void echo(std::span<const uint8_t> bytes) override { terminal_.feed(bytes); }
    // The LF added after a typed CR always goes through the dispatcher.
    void echoAddedLineFeed() override {
        const uint8_t lf = 10;
        terminal_.receive(std::span(&lf, 1));
    }

  private:
    term::Terminal& terminal_;
};

}  // namespace orv::keyboard
