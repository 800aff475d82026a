/*
 * Carries out the login script one line at a time: proceed reads and executes lines while the run
 * is Ready, and each command either ends the run, starts a timed wait or a paced send, or asks for
 * the password. tick moves the timed states on, lineWritten ends a wait on a match, and finish
 * sets the final state and tells the optional events object. The reader's offset, the timeout, the
 * wait text and the send text persist between calls; before start the run is Idle and the other
 * calls do nothing.
 */
#include "script/ScriptRun.h"

#include "script/QuotedArgument.h"
#include "script/ScriptLine.h"

namespace orv::script {

ScriptRun::ScriptRun(std::filesystem::path scriptFile, const book::SessionEntry& entry,
                     ScriptSender& sender, ScriptMessageSink& messages, ScriptRunEvents* events)
    : reader_(std::move(scriptFile)),
      entry_(entry),
      sender_(sender),
      messages_(messages),
      events_(events) {}

void ScriptRun::start(int64_t now_ms) {
    reader_.rewind();
    timeoutSeconds_ = kDefaultTimeoutSeconds;
    waitPattern_.clear();
    sendText_.clear();
    state_ = State::Ready;
    proceed(now_ms);
}

void ScriptRun::tick(int64_t now_ms) {
    switch (state_) {
        case State::Ready:
            proceed(now_ms);
            break;
        case State::Sending:
            // Each character waits its own interval: a SEND "ab" begun at 0 sends a at 100 and b
            // at 200, and reading goes on at 200.
            if (now_ms < nextSendAt_) break;
            sender_.sendTyped(
                std::span(reinterpret_cast<const uint8_t*>(&sendText_[sendIndex_]), 1));
            if (++sendIndex_ < sendText_.size()) {
                nextSendAt_ = now_ms + kSendIntervalMs;
            } else {
                state_ = State::Ready;
                proceed(now_ms);
            }
            break;
        case State::Waiting:
            // The deadline is checked only here, so a wait ends at the first tick on or after it;
            // a match seen before that has already made the run Ready.
            if (now_ms >= waitDeadline_) fail(ScriptMessage::noMatchingString());
            break;
        default:
            break;
    }
}

std::optional<int64_t> ScriptRun::nextDeadline() const {
    switch (state_) {
        case State::Ready:
            return readyAt_;
        case State::Sending:
            return nextSendAt_;
        case State::Waiting:
            return waitDeadline_;
        default:
            return std::nullopt;
    }
}

void ScriptRun::passwordEntered(std::string_view password, int64_t now_ms) {
    // The stored template is filled in only now, with the password, host address and port.
    if (state_ != State::AskingPassword) return;
    const ScriptVariables values{password, book::textOf(entry_.host_address), entry_.port};
    beginSending(substituteVariables(sendText_, values), now_ms);
    // A SEND that comes out empty leaves the run Ready, so reading goes on here instead of waiting
    // for a tick.
    if (state_ == State::Ready) proceed(now_ms);
}

void ScriptRun::passwordCancelled() {
    if (state_ == State::AskingPassword) finish(false);
}

void ScriptRun::cancel() {
    if (active()) finish(false);
}

void ScriptRun::connectionLost() {
    if (active()) finish(false);
}

void ScriptRun::lineWritten(std::string_view text) {
    if (state_ != State::Waiting) return;
    // The pattern is already upper case, so upper-casing the written row makes the match ignore
    // case: a row "login:" matches "LOGIN:".
    if (upperCased(text).find(waitPattern_) == std::string::npos) return;
    // Going on needs the time, which comes with the next tick: due at once, from when the wait
    // began.
    state_ = State::Ready;
    readyAt_ = waitStartedAt_;
}

void ScriptRun::proceed(int64_t now) {
    readyAt_ = now;
    // The loop stops once a command leaves the run Waiting, Sending, AskingPassword or ended;
    // TIMEOUT and ignored lines keep it reading within one call.
    while (state_ == State::Ready) {
        const ScriptReader::Result read = reader_.readLine();
        // An open error shows its own message first and is then also reported as a missing exit,
        // and the run still ends as succeeded.
        if (read.status != ScriptReader::Status::Line) {
            // A script without EXIT still lets the session go on.
            if (read.status == ScriptReader::Status::OpenError)
                messages_.show(ScriptMessage::fileOpenError());
            messages_.show(ScriptMessage::noExitFound());
            finish(true);
            return;
        }
        if (isIgnoredLine(read.text)) continue;
        // The ignored check comes first, so an overlong line starting with '!' is skipped without
        // a fault.
        if (read.tooLong) return fail(ScriptMessage::lineTooLong(reader_.lineNumber()));
        execute(read.text, now);
    }
}

void ScriptRun::execute(const std::string& line, int64_t now) {
    const int number = reader_.lineNumber();
    switch (commandOf(line)) {
        case Command::Exit:
            finish(true);
            return;
        case Command::Timeout:
            // A TIMEOUT without a number keeps the previous value; the value holds for later
            // WAITSTRING lines until the next TIMEOUT.
            if (const auto seconds = timeoutValue(line)) timeoutSeconds_ = *seconds;
            return;
        case Command::WaitString: {
            const auto text = decodeQuotedArgument(line);
            if (!text) return fail(ScriptMessage::missingQuote(number));
            waitPattern_ = upperCased(*text);
            // The pattern is stored before this check, so it holds the text even when a limit of 0
            // or below ends the run at once.
            if (timeoutSeconds_ <= 0) return fail(ScriptMessage::noMatchingString());
            waitStartedAt_ = now;
            // TIMEOUT 5 with the wait starting at 2000 gives a deadline of 7000 ms.
            waitDeadline_ = now + int64_t{timeoutSeconds_} * 1000;
            state_ = State::Waiting;
            return;
        }
        case Command::Send: {
            const auto text = decodeQuotedArgument(line);
            if (!text) return fail(ScriptMessage::missingQuote(number));
            // The raw text is kept without substitution until passwordEntered supplies the
            // password.
            if (needsPassword(*text)) {
                sendText_ = *text;
                state_ = State::AskingPassword;
                if (events_) events_->passwordRequested();
                return;
            }
            // Outside the password path the password variable stays empty.
            const ScriptVariables values{{}, book::textOf(entry_.host_address), entry_.port};
            beginSending(substituteVariables(*text, values), now);
            return;
        }
        case Command::Unknown:
            return fail(ScriptMessage::illegalLine(number, false));
    }
}

void ScriptRun::beginSending(const std::string& text, int64_t now) {
    sendText_ = text;
    sendIndex_ = 0;
    // An empty SEND sends nothing and leaves the run Ready, so proceed's loop reads the next line
    // in the same call.
    if (sendText_.empty()) {
        state_ = State::Ready;
        return;
    }
    nextSendAt_ = now + kSendIntervalMs;
    state_ = State::Sending;
}

void ScriptRun::finish(bool success) {
    state_ = success ? State::Succeeded : State::Failed;
    // The state is set before the event, so the handler already sees active() as false.
    if (events_) events_->finished(success);
}

void ScriptRun::fail(const ScriptMessage& message) {
    messages_.show(message);
    finish(false);
}

}  // namespace orv::script
