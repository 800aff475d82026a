/*
 * Runs one connection from the command line inside a Qt event loop. The constructor wires the
 * session's signals; exec starts the session and pumps events until finish sets done_. Once
 * connected, or once a firewall login script has succeeded, protocolReady either plays the steps
 * in order through nextStep and runStep, or hands the terminal over to interactive pass-through
 * when there are no steps. Waiting steps resume from a timer, a session signal or the wait-hook
 * callbacks lineWritten and runWritten. finish runs only once, keeps the exit code and
 * disconnects, which saves the entry.
 */
#include "cli/OnlineRun.h"

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cctype>
#include <iostream>

#include "cli/CliCommands.h"
#include "cli/CliMessage.h"
#include "term/ScreenDump.h"
#include "term/WatchedText.h"

namespace orv::cli {

namespace {

std::string upperCased(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// At file scope, so the destructor can restore the terminal that startInteractive made raw.
termios savedTermios;

}  // namespace

OnlineRun::OnlineRun(book::SessionEntry& entry, session::SessionConfig config,
                     std::vector<OnlineStep> steps, std::optional<std::string> password,
                     std::ostream& out, std::ostream& err)
    : entry_(entry),
      session_(entry,
               [&] {
                   // Pass-through output exactly when there are no steps, the same test as
                   // interactive_.
                   config.passthrough = steps.empty();
                   return config;
               }()),
      steps_(std::move(steps)),
      password_(std::move(password)),
      out_(out),
      err_(err),
      interactive_(steps_.empty()) {
    stepTimer_.setSingleShot(true);
    // Recorded before any prompt can fill password_ from standard input, so it still tells whether
    // the password came from --password-file.
    passwordFromFile_ = password_.has_value();
    connect(&session_, &session::Session::sshQuestion, this, &OnlineRun::sshQuestion);

    connect(&session_, &session::Session::connectFailed, this,
            [this](const QString& message, const QString&) {
                printError(err_, message.toStdString());
                finish(kExitConnectFailed);
            });
    connect(&session_, &session::Session::notice, this,
            [this](const QString& text) { printError(err_, text.toStdString()); });
    connect(&session_, &session::Session::established, this, [this] {
        if (!session_.firewallScriptRuns()) protocolReady();
    });
    connect(&session_, &session::Session::scriptMessage, this,
            [this](const script::ScriptMessage& m) { printError(err_, m.text); });
    // The first prompt reads one line from standard input; later prompts reuse it. At end of input
    // the prompt is cancelled.
    connect(&session_, &session::Session::passwordNeeded, this, [this] {
        if (!password_) {
            std::string line;
            if (std::getline(std::cin, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                password_ = line;
            }
        }
        if (password_)
            session_.answerPassword(QString::fromStdString(*password_));
        else
            session_.cancelPassword();
    });
    connect(&session_, &session::Session::scriptFinished, this, [this](bool success) {
        // Before the steps start, the only script that can run is the firewall login.
        if (!stepsStarted_) {  // the firewall login script
            if (success) {
                protocolReady();
            } else {
                printError(err_, "the firewall script failed");
                finish(kExitStepFailed);
            }
            return;
        }
        // Only a Script step waits for this signal; the next step is posted to the event loop so
        // it starts outside the script's finishing call.
        if (next_ > 0 && steps_[next_ - 1].kind == OnlineStep::Script) {
            if (success) {
                QTimer::singleShot(0, this, [this] { nextStep(); });
            } else {
                stepFailed("the script failed");
            }
        }
    });
    connect(&session_, &session::Session::received, this, [this] {
        // Rechecks the whole cursor row after each batch, catching matches the per-character
        // callbacks could miss.
        if (expecting_ && cursorRowMatches()) expectMatched();
    });
    connect(&session_, &session::Session::passthroughData, this, [](const QByteArray& data) {
        std::fwrite(data.constData(), 1, static_cast<size_t>(data.size()), stdout);
        std::fflush(stdout);
    });
    connect(&session_, &session::Session::captureMessage, this,
            [this](const QString& text, const QString&) {
                printError(err_, text.toStdString() + ": " + session_.capturePath().toStdString());
            });
    connect(&session_, &session::Session::saveFailed, this,
            [this](const QString& m, const QString& d) {
                printError(err_, m.toStdString() + ": " + d.toStdString());
            });
    connect(&session_, &session::Session::zmodemAutoStart, this, [this](const QByteArray& first) {
        // A host-started ZMODEM is accepted only after the steps or pass-through have begun, and
        // not while another transfer runs or after finish.
        if (!done_ && !transfer_ && stepsStarted_) startTransfer(nullptr, first);
    });
    connect(&session_, &session::Session::closed, this, [this](bool byHost) {
        // A transfer still running ends first ("Lost Connection"), failing its step.
        if (transfer_ && transfer_->running()) transfer_->connectionLost();
        if (done_) return;
        // The carrier's own reason ("Device removed") is worth telling in every case.
        const QString reason = byHost ? session_.channel().lostReason() : QString();
        if (!reason.isEmpty()) printError(err_, reason.toStdString());
        // In step mode a host that closes before the steps end is an error; otherwise the code
        // already set is kept.
        if (interactive_ || !byHost || stepsDone_) {
            finish(code_);
        } else {
            printError(err_, "the host closed the connection before the steps were done");
            finish(kExitHostClosed);
        }
    });
    // One timer serves both expect timeouts and sleeps; expecting_ tells which one ended.
    connect(&stepTimer_, &QTimer::timeout, this, [this] {
        if (expecting_) {
            expecting_ = false;
            session_.terminal().setWaitHook(nullptr);
            stepFailed("No matching string found within timeout period");
        } else {
            nextStep();  // the end of a --sleep
        }
    });
}

OnlineRun::~OnlineRun() {
    // Detaches the session from the transfer and the terminal from this object before they outlive
    // it, then restores the terminal settings.
    if (transfer_) session_.setDataConsumer(nullptr);
    session_.terminal().setWaitHook(nullptr);
    if (rawTerminal_) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

int OnlineRun::exec() {
    session_.start();
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    while (!done_) loop.processEvents(QEventLoop::WaitForMoreEvents);
    return code_;
}

void OnlineRun::protocolReady() {
    stepsStarted_ = true;
    if (interactive_)
        startInteractive();
    else
        nextStep();
}

// next_ is the index of the step to start; after the post-increment, steps_[next_ - 1] is the
// running step, which stepFailed relies on.
void OnlineRun::nextStep() {
    if (done_) return;
    if (next_ >= steps_.size()) {
        // After the last step the client disconnects and exits.
        stepsDone_ = true;
        finish(kExitOk);
        return;
    }
    runStep(steps_[next_++]);
}

void OnlineRun::runStep(const OnlineStep& step) {
    switch (step.kind) {
        case OnlineStep::Expect:
            // Text already on the cursor row, such as a prompt shown before the step started,
            // matches at once.
            expectUpper_ = upperCased(step.text);
            if (cursorRowMatches()) {
                nextStep();
                return;
            }
            expecting_ = true;
            session_.terminal().setWaitHook(this);
            // A timeout of 0 fires on the next pass of the event loop, so only an immediate match
            // succeeds.
            stepTimer_.start(std::max(0, step.timeoutSeconds) * 1000);
            return;
        case OnlineStep::Type:
            // Each byte goes through the key path on its own.
            for (char c : step.text) session_.keys().sendKeyString(std::string_view(&c, 1));
            nextStep();
            return;
        case OnlineStep::Script:
            session_.runScript(step.text);
            return;  // goes on when the script has finished
        case OnlineStep::Sleep:
            stepTimer_.start(std::max(0, step.sleepMs));
            return;
        case OnlineStep::DumpScreen:
            out_ << term::dumpScreen(session_.terminal().screen());
            out_.flush();
            nextStep();
            return;
        case OnlineStep::Disconnect:
            // Counts as finished, so the host closing afterwards is not an error.
            stepsDone_ = true;
            finish(kExitOk);
            return;
        case OnlineStep::Send:
        case OnlineStep::Receive:
            startTransfer(&step, {});
            return;  // goes on when the transfer has ended
    }
}

bool OnlineRun::cursorRowMatches() const {
    // Looks only at the cursor row up to the cursor column, capped by the line's length and
    // kLineCells, so text to the right of the cursor never matches.
    const term::ScreenModel& s = const_cast<OnlineRun*>(this)->session_.terminal().screen();
    const int slot = s.slotOfRow(s.cursorRow);
    const int end = std::min<int>(s.line(slot).length, std::min(s.cursorCol, term::kLineCells));
    std::string buffer;
    const std::string text(term::watchedText(s, slot, end, buffer));
    return upperCased(text).find(expectUpper_) != std::string::npos;
}

void OnlineRun::lineWritten(std::string_view text) {
    // After each character only a match that ends with it can be new: compare that suffix (the
    // whole row is checked again after every batch, see received()).
    if (!expecting_ || text.size() < expectUpper_.size()) return;
    // From the end: the character just written rules out nearly every call at once.
    const std::string_view tail = text.substr(text.size() - expectUpper_.size());
    // For expect "OK" and text ending "XK", the last character K matches, then X against O fails.
    for (std::size_t i = tail.size(); i-- > 0;)
        if (std::toupper(static_cast<unsigned char>(tail[i])) !=
            static_cast<unsigned char>(expectUpper_[i]))
            return;
    expectMatched();
}

// A match that ends on one of the run's characters (at column first or after it).
void OnlineRun::runWritten(std::string_view line, std::size_t first) {
    if (!expecting_ || line.size() < expectUpper_.size()) return;
    // Starts far enough back for a match ending at column first: with 5 expected characters and
    // first 10, from is 6; with first 2 it is 0.
    const std::size_t from = first + 1 >= expectUpper_.size() ? first + 1 - expectUpper_.size() : 0;
    if (upperCased(line.substr(from)).find(expectUpper_) != std::string::npos) expectMatched();
}

// Stops the timer and the hook before resuming, so neither can fire a second time for this step.
void OnlineRun::expectMatched() {
    expecting_ = false;
    stepTimer_.stop();
    session_.terminal().setWaitHook(nullptr);
    // Go on from the event loop, not from inside the terminal's dispatch.
    QTimer::singleShot(0, this, [this] { nextStep(); });
}

void OnlineRun::stepFailed(const std::string& reason) {
    const OnlineStep& step = steps_[next_ - 1];
    printError(err_, step.display + ": " + reason);
    finish(kExitStepFailed);
}

// Only the first call counts: later calls keep the first exit code.
void OnlineRun::finish(int code) {
    if (done_) return;
    code_ = code;
    done_ = true;
    stepTimer_.stop();
    expecting_ = false;
    session_.terminal().setWaitHook(nullptr);
    stdin_.reset();
    if (session_.connecting()) session_.cancelConnect();
    if (session_.online()) session_.disconnect();  // saves the entry
}

// --- interactive pass-through ---------------------------------------------------------------

void OnlineRun::startInteractive() {
    // Only a real terminal is made raw; OPOST keeps output newlines translated.
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &savedTermios) == 0) {
        termios raw = savedTermios;
        ::cfmakeraw(&raw);
        raw.c_oflag |= OPOST;  // keep our own messages readable
        rawTerminal_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    // Reading starts only now, when the connection is ready.
    stdin_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(stdin_.get(), &QSocketNotifier::activated, this, [this] { readStdin(); });
    // After standard input ends, the answer to what was typed last is still shown: the session
    // ends once the host has been quiet for a moment (or closes by itself).
    quiet_.setSingleShot(true);
    // Each output chunk after standard input ends restarts the 500 ms quiet timer.
    quiet_.setInterval(500);
    connect(&quiet_, &QTimer::timeout, this, [this] { finish(kExitOk); });
    connect(&session_, &session::Session::passthroughData, this, [this] {
        if (draining_) quiet_.start();
    });
}

// End of input or a read error stops reading; the session then ends after 500 ms of host silence,
// or after 10 s at most.
void OnlineRun::readStdin() {
    uint8_t buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {  // standard input ended: disconnect once the host is quiet
        stdin_.reset();
        draining_ = true;
        quiet_.start();
        QTimer::singleShot(10000, this, [this] { finish(kExitOk); });
        return;
    }
    // Only the bytes actually read are sent, as typed input.
    session_.sendTyped(std::span(buf, static_cast<size_t>(n)));
}

}  // namespace orv::cli
