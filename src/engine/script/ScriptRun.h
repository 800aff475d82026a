#pragma once
// One run of the firewall login script, as a state machine driven by its owner:
//   start(now)            reads lines until the run has to wait, or ends
//   tick(now)             sends the next SEND character when due, ends a WAITSTRING whose time
//                         limit passed, and goes on after a match; call it at nextDeadline() and
//                         after every batch of received data
//   lineWritten(text)     the dispatcher's wait hook: the cursor row up to the character just
//                         written; a pending WAITSTRING matches without regard to case
//   passwordEntered / passwordCancelled   the answer to passwordRequested()
//   cancel / connectionLost               end the run as failed, without a message
// While active() is set the dispatcher reduces received bytes to 7 bits (script_active).
//
// SEND characters leave one at a time, each 100 ms after the previous step. A WAITSTRING waits
// TIMEOUT seconds (10 at the start of a run); a limit of 0 or below times out at once.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "book/SessionEntry.h"
#include "script/ScriptMessage.h"
#include "script/ScriptReader.h"
#include "term/Hooks.h"

namespace orv::script {

// Sends bytes to the host as if they were typed (the session connects it to SendTyped, which
// applies local echo and CR to CR LF).
class ScriptSender {
  public:
    virtual ~ScriptSender() = default;
    virtual void sendTyped(std::span<const uint8_t> bytes) = 0;
};

class ScriptRunEvents {
  public:
    virtual ~ScriptRunEvents() = default;
    // Ask the user for the proxy password; answer with passwordEntered or passwordCancelled.
    virtual void passwordRequested() {}
    // The run has ended (its messages were shown before). The run must not be destroyed from here.
    virtual void finished(bool /*success*/) {}
};

class ScriptRun : public term::WaitHook {
  public:
    static constexpr int64_t kSendIntervalMs = 100;
    static constexpr int kDefaultTimeoutSeconds = 10;
    // The password dialog takes at most this many characters; the run sends whatever it is given.
    static constexpr std::size_t kMaxPasswordLength = 255;
    static constexpr std::string_view kPasswordTitle = "Enter password for proxy server";
    static constexpr std::string_view kPasswordLabel = "Password:";

    enum class State {
        Idle,            // not started
        Ready,           // the next line is to be read at the next tick
        Sending,         // SEND characters are due one by one
        AskingPassword,  // a SEND with $PASS waits for the password
        Waiting,         // a WAITSTRING waits for its text or its time limit
        Succeeded,
        Failed,
    };

    ScriptRun(std::filesystem::path scriptFile, const book::SessionEntry& entry,
              ScriptSender& sender, ScriptMessageSink& messages, ScriptRunEvents* events = nullptr);

    void start(int64_t now_ms);
    void tick(int64_t now_ms);
    // When tick() is next needed; a time not later than now means at once. Nothing while the run
    // waits only for the password, or has ended.
    std::optional<int64_t> nextDeadline() const;

    void passwordEntered(std::string_view password, int64_t now_ms);
    void passwordCancelled();
    void cancel();
    void connectionLost();

    bool scriptActive() const override { return active(); }
    void lineWritten(std::string_view text) override;

    State state() const { return state_; }
    bool active() const { return state_ != State::Idle && !finished(); }
    bool finished() const { return state_ == State::Succeeded || state_ == State::Failed; }
    bool succeeded() const { return state_ == State::Succeeded; }
    // The pending WAITSTRING text, upper-cased.
    const std::string& waitPattern() const { return waitPattern_; }
    int timeoutSeconds() const { return timeoutSeconds_; }
    int lineNumber() const { return reader_.lineNumber(); }

  private:
    void proceed(int64_t now);
    void execute(const std::string& line, int64_t now);
    void beginSending(const std::string& text, int64_t now);
    void finish(bool success);
    void fail(const ScriptMessage& message);

    ScriptReader reader_;
    const book::SessionEntry& entry_;
    ScriptSender& sender_;
    ScriptMessageSink& messages_;
    ScriptRunEvents* events_;

    State state_ = State::Idle;
    int timeoutSeconds_ = kDefaultTimeoutSeconds;
    std::string waitPattern_;
    int64_t waitStartedAt_ = 0;
    int64_t waitDeadline_ = 0;
    std::string sendText_;  // the SEND text: its template while asking for the password
    std::size_t sendIndex_ = 0;
    int64_t nextSendAt_ = 0;
    int64_t readyAt_ = 0;
};

}  // namespace orv::script
