#pragma once
// The online mode of orvanta-cli: one session, then the steps in the order given, or an
// interactive pass-through when there are none.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book/SessionEntry.h"
#include "cli/TransferReport.h"
#include "session/Session.h"
#include "session/TransferRunner.h"
#include "term/Hooks.h"
#include "xfer/TransferProtocol.h"

namespace orv::cli {

struct OnlineStep {
    enum Kind { Expect, Type, Script, Sleep, DumpScreen, Disconnect, Send, Receive };
    Kind kind;
    std::string text;  // Expect's text, Type's decoded bytes, Script's file
    int timeoutSeconds = 10;
    int sleepMs = 0;
    std::string display;             // how the step is named in messages: --expect '$ '
    std::vector<std::string> files;  // Send: the files, in order; Receive: the FILE to save to
    xfer::TransferProtocol protocol = xfer::TransferProtocol::Zmodem;  // Send, Receive
};

class OnlineRun : public QObject, private term::WaitHook {
    Q_OBJECT
  public:
    OnlineRun(book::SessionEntry& entry, session::SessionConfig config,
              std::vector<OnlineStep> steps, std::optional<std::string> password, std::ostream& out,
              std::ostream& err);
    ~OnlineRun() override;
    // Runs until the session and the steps are done; returns the exit code.
    int exec();
    // Where received files go (--receive and auto-started ZMODEM downloads).
    void setDownloadFolder(std::filesystem::path folder) { downloadFolder_ = std::move(folder); }
    // SSH: an unknown host key is accepted (and remembered) instead of refused.
    void setAcceptNewHostKey(bool on) { acceptNewHostKey_ = on; }

  private:
    // WaitHook for --expect: watches the lines without changing the received bytes.
    bool watchingLines() const override { return expecting_; }
    void lineWritten(std::string_view text) override;
    // It only looks: text is copied in runs and a run is searched at once.
    bool takesRuns() const override { return true; }
    void runWritten(std::string_view line, std::size_t first) override;

    void protocolReady();
    void nextStep();
    void runStep(const OnlineStep& step);
    bool cursorRowMatches() const;
    void expectMatched();
    void stepFailed(const std::string& reason);
    void finish(int code);
    void startInteractive();
    void readStdin();
    // A transfer step (step set) or an auto-started ZMODEM download (step null).
    void startTransfer(const OnlineStep* step, const QByteArray& firstBytes);
    void transferFinished(int result, const QByteArray& trailing);
    // SSH questions: answered from --accept-new-host-key, --password-file or standard input.
    void sshQuestion(const session::SshQuestion& q);

    book::SessionEntry& entry_;
    session::Session session_;
    std::vector<OnlineStep> steps_;
    std::size_t next_ = 0;
    std::optional<std::string> password_;
    std::ostream& out_;
    std::ostream& err_;
    bool interactive_;
    bool stepsStarted_ = false;
    bool expecting_ = false;
    std::string expectUpper_;
    QTimer stepTimer_;
    std::unique_ptr<QSocketNotifier> stdin_;
    bool rawTerminal_ = false;
    bool stepsDone_ = false;
    bool draining_ = false;  // standard input ended: waiting for the host to go quiet
    QTimer quiet_;
    bool done_ = false;
    int code_ = 0;
    std::filesystem::path downloadFolder_;
    std::unique_ptr<session::TransferRunner> transfer_;
    std::unique_ptr<TransferReport> report_;
    bool transferStep_ = false;
    int pausedStepMs_ = -1;  // a step's timer stopped by an auto-started download
    bool acceptNewHostKey_ = false;
    bool passwordFromFile_ = false;
};

}  // namespace orv::cli
