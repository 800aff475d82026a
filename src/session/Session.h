#pragma once
// One live session on Qt's event loop: the connection attempt, the channel, the receive pump
// feeding the terminal, the Telnet or Rlogin protocol, the typed-key path, the firewall login
// script, and saving the working entry whenever the session ends. Front ends (the window, the
// headless client, tests) drive it and listen to its signals; questions to the user (the proxy
// password) are requests answered later.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "book/EntryCheck.h"
#include "book/SessionEntry.h"
#include "keyboard/KeyMap.h"
#include "keyboard/KeyTranslator.h"
#include "keyboard/TypedSender.h"
#include "net/HostOutput.h"
#include "net/RloginCodec.h"
#include "net/TelnetDataOutput.h"
#include "output/CaptureSink.h"
#include "output/SessionCapture.h"
#include "script/ScriptMessage.h"
#include "script/ScriptRun.h"
#include "session/ConnectionManager.h"
#include "session/HostChannel.h"
#include "session/SshQuestion.h"
#include "session/TransferLink.h"
#include "term/ReceivePipeline.h"
#include "term/Terminal.h"

namespace orv::session {

class SshHandshake;

struct SessionConfig {
    std::filesystem::path dataFolder;  // entry files, telnet.kbd, pxtel.txt
    // The file the working entry was read from, where it is saved; empty for a new entry, which
    // is saved as entry_name + ".TEL".
    std::filesystem::path entryFile;
    int scrollback = 1000;    // ring size (the "scroll" setting)
    QString firewallAddress;  // "FirewallAddressTelnet"
    int firewallPort = 23;    // "FirewallPortTelnet"
    QString localUser;        // Rlogin: the user running Orvanta
    // Pass-through: received data, after Telnet processing, leaves through passthroughData()
    // instead of reaching the emulation (which then answers no queries).
    bool passthrough = false;
    // Applied to a copy of the working entry before it is saved (options meant for one run only).
    std::function<void(book::SessionEntry&)> beforeSave;
    // Answers the question about an existing log without asking: true overwrites, false appends.
    std::optional<bool> overwriteLog;
    // How long each address may take to accept the connection (0: the system's own limit).
    int connectTimeoutMs = ConnectionManager::kDefaultTimeoutMs;
    // SSH: the known_hosts file (empty: the user's ~/.ssh/known_hosts).
    QString sshKnownHosts;
};

class Session : public QObject,
                public TransferLink,
                private net::HostOutput,
                private keyboard::EchoSink,
                private script::ScriptSender,
                private script::ScriptMessageSink,
                private script::ScriptRunEvents,
                private term::TerminalEvents {
    Q_OBJECT
  public:
    // The working entry must outlive the session; it is saved to its file at every disconnect.
    Session(book::SessionEntry& working, SessionConfig config, QObject* parent = nullptr);
    ~Session() override;

    term::Terminal& terminal() { return *terminal_; }
    const book::SessionEntry& entry() const { return entry_; }
    keyboard::KeyTranslator& keys() { return *keys_; }
    // The live key map of the current terminal type (the Keymap Editor edits it in place).
    keyboard::KeyMap& keyMap() { return keyMap_; }
    // Reads the live map again from telnet.kbd for the entry's terminal type (after Terminal
    // Preferences closes, or after the Keymap Editor wrote the file).
    void reloadKeyMap();
    const std::filesystem::path& dataFolder() const { return config_.dataFolder; }
    // The working entry's file (see SessionConfig::entryFile). Whoever reads another entry into
    // the working record (the Telnetbook) sets it; a save of a new entry sets it to the new file.
    std::filesystem::path& entryFile() { return config_.entryFile; }
    // Numbers of the working entry that were out of range at start() and are replaced by their
    // defaults for this session.
    const std::vector<book::EntryCorrection>& corrections() const { return corrections_; }
    bool online() const { return online_; }
    // Reading from the host waits until the answers already queued for it have been sent.
    bool readingPaused() const { return readPaused_; }
    // Holds reading from the host while a print job runs: what the host sends meanwhile waits in
    // the socket, and is read from the event loop once the hold ends.
    void holdReading(bool hold);
    bool readingHeld() const { return readHeld_; }
    // Rlogin: the host has asked for raw mode (DC1 and DC3 typed are sent).
    bool rloginRawMode() const { return rlogin_.rawMode(); }
    bool rloginSession() const { return rloginSession_; }
    // How this session reaches its host (fixed at start()).
    book::Transport transport() const { return transport_; }
    // The channel of the session (a closed socket channel before the first connection). The
    // window reads its line state and drives its lines (serial sessions).
    HostChannel& channel() { return *channel_; }
    bool connecting() const { return cm_.connecting() || ssh_ != nullptr; }
    // Whether the firewall login script runs once connected (Telnet and Rlogin entries with "use
    // firewall"; an SSH entry may keep the flag from before, without effect).
    bool firewallScriptRuns() const {
        return entry_.use_firewall != 0 &&
               (transport_ == book::Transport::Telnet || transport_ == book::Transport::Rlogin);
    }
    // Set while the firewall script runs (received bytes are reduced to 7 bits).
    bool scriptActive() const { return script_ && script_->active(); }
    // What the status bar shows: "%s is connected", and the online clock.
    QString connectedText() const { return connectedText_; }
    QString clockText() const;

    // The firewall host for the next connection (after the Firewall dialog changed it).
    void setFirewall(const QString& address, int port) {
        config_.firewallAddress = address;
        config_.firewallPort = port;
    }
    // Starts connecting to the working entry's host (or its firewall). An entry whose port is out
    // of range is refused (connectFailed); other numbers out of range are replaced by their
    // defaults for the session, each reported by notice(), and put back when the entry is saved.
    void start();
    void cancelConnect();
    // The user disconnects: the channel closes and the entry is saved.
    void disconnect();
    // A file transfer found the connection gone: unread bytes are dropped and the session ends
    // as when the host closes it (the entry is saved).
    void dropConnection();

    // Bytes typed by the user (local echo and CR -> CR LF apply).
    void sendTyped(std::span<const uint8_t> bytes) override { typed_->sendTyped(bytes); }
    // IAC and one command byte, in one write (the Telnet command dialog).
    void sendTelnetCommand(uint8_t code);
    // The terminal's size changed (preferences, window): reports it when the host asked.
    void setTerminalHeight(int rows);
    // The answer to passwordRequested().
    void answerPassword(const QString& password);
    void cancelPassword();
    // The answer to sshQuestion() (for a host key: accept it), or its refusal.
    void answerSsh(const QString& answer);
    void cancelSsh();
    // The script window's Cancel.
    void cancelScript();
    // Runs a script file now, on an established session; its end does not restart the protocol.
    void runScript(const std::filesystem::path& file);

    // The consumer of the host's data while a transfer runs: Telnet commands are still taken out
    // and answered here, IAC IAC arrives as one 255 and a CR NUL from a host not sending binary
    // as CR. nullptr gives the stream back to the terminal (or the pass-through). A consumer set
    // after zmodemAutoStart() first gets the bytes held since.
    void setDataConsumer(HostDataConsumer* consumer);
    HostDataConsumer* dataConsumer() const { return consumer_; }
    // Decoded host data a finished transfer did not use: shown as if just received.
    void giveBackToTerminal(std::span<const uint8_t> data);

    // TransferLink
    void sendData(std::span<const uint8_t> bytes) override;
    bool sendBacklogged() const override { return channel_->queueFull(); }
    bool linkConnected() const override { return online_ && channel_->connected(); }
    void purgeInput() override;
    uint64_t hostFlushes() const override;

    // Session capture: the menu check mark, the toggle command, and the answer to
    // captureQuestion() (true overwrites the existing log, false appends to it).
    bool captureOn() const { return capture_->on(); }
    QString capturePath() const { return QString::fromStdString(capture_->path().string()); }
    void toggleCapture();
    void answerCapture(bool overwrite);

  signals:
    void progress(const QString& headline, const QString& status);
    void connectFailed(const QString& message, const QString& caption);
    // Connected; the protocol starts now or after the firewall script.
    void established(const QString& connectedText);
    // The firewall script has ended; on failure the session disconnects.
    void scriptFinished(bool success);
    // A message of the firewall script to show (text, caption, beep, icon).
    void scriptMessage(const script::ScriptMessage& message);
    void passwordNeeded();
    // An SSH connection asks the user (a new host key, a passphrase, a password, a prompt).
    void sshQuestion(const orv::session::SshQuestion& question);
    // The session ended: byHost when the host closed it or the connection was lost.
    void closed(bool byHost);
    // Received bytes were shown.
    void received();
    void passthroughData(const QByteArray& data);
    // The terminal recognised the start of a ZMODEM download (with ZMODEM as the entry's
    // protocol). firstBytes is what the receiver must see first; everything received after them
    // is held until setDataConsumer(), and given back to the terminal when no consumer is set
    // before the event loop turns.
    void zmodemAutoStart(const QByteArray& firstBytes);
    void bellRequested();
    void notice(const QString& text);
    // The entry could not be saved at disconnect.
    void saveFailed(const QString& message, const QString& detail);
    // Capture went on or off (the check mark follows).
    void captureChanged(bool on);
    // The log exists: overwrite or append? Answered with answerCapture().
    void captureQuestion(const QString& text);
    // A message box about the capture ("File open error").
    void captureMessage(const QString& text, const QString& caption);

  private:
    // HostOutput: everything the engine sends goes to the channel.
    void sendToHost(std::span<const uint8_t> bytes) override;
    // EchoSink: locally echoed bytes are shown like received ones.
    void echo(std::span<const uint8_t> bytes) override;
    void echoAddedLineFeed() override;
    // ScriptMessageSink, ScriptRunEvents (ScriptSender is sendTyped above)
    void show(const script::ScriptMessage& message) override;
    void finished(bool success) override;
    void passwordRequested() override;
    // TerminalEvents
    void terminalSizeChanged(int columns, int rows) override;
    void bell() override { emit bellRequested(); }

    // Puts back the out-of-range numbers that start() replaced and the user left alone.
    void restoreCorrected();
    void onEstablished(int fd);
    // The channel is open: the session goes online on it. hostText names the host in the status
    // bar ("%s is connected").
    void attachChannel(std::unique_ptr<HostChannel> channel, const QString& hostText);
    // The carriers that do not go through the connection manager alone.
    void startSsh(int fd);  // after the TCP connection to the SSH server is made
    void stopSsh();
    void startSerial();
    void cancelCarrier();  // an SSH handshake or serial open in progress
    void startProtocol();
    void pump();
    bool feedUntilFull(std::span<const uint8_t> bytes, bool urgentAfter);
    bool feedHeld();
    void pauseReading();
    void resumeReading();
    void feedTerminal(std::span<const uint8_t> bytes);
    void afterBatch();
    void scheduleAutoStart();
    void urgent();
    void end(bool byHost);
    void scheduleScript();
    void startScript(const std::filesystem::path& file, bool thenProtocol);
    void startCapture();
    void captureThrough(std::span<const uint8_t> bytes);
    void captureAnswered(output::SessionCapture::State state);
    int64_t nowMs() const { return clock_.elapsed(); }

    book::SessionEntry& entry_;
    SessionConfig config_;
    ConnectionManager cm_;
    SshHandshake* ssh_ = nullptr;  // the SSH handshake in progress (a child of the session)
    std::unique_ptr<HostChannel> channel_;
    book::Transport transport_ = book::Transport::Telnet;
    net::NullHostOutput silent_;
    // Data for the host (typed keys, pastes, script text, terminal answers): 255 doubled on
    // Telnet. Telnet commands and the Rlogin protocol write to the session's raw output.
    net::TelnetDataOutput dataOut_;
    std::unique_ptr<term::Terminal> terminal_;
    std::unique_ptr<term::ReceivePipeline> pipeline_;
    // Hands the pipeline's data to the transfer's consumer, or to the pass-through.
    struct ToConsumer : term::ReceiveConsumer {
        HostDataConsumer* target = nullptr;
        void hostData(std::span<const uint8_t> data) override { target->hostData(data); }
    } toConsumer_;
    struct ToPassThrough : term::ReceiveConsumer {
        Session* session = nullptr;
        void hostData(std::span<const uint8_t> data) override;
    } toPassThrough_;
    HostDataConsumer* consumer_ = nullptr;
    QTimer autoStartTimer_;
    bool autoStartAnnounced_ = false;
    std::vector<uint8_t> encoded_;
    net::RloginCodec rlogin_;
    keyboard::KeyMap keyMap_;
    std::unique_ptr<keyboard::TypedSender> typed_;
    std::unique_ptr<keyboard::KeyTranslator> keys_;
    std::unique_ptr<script::ScriptRun> script_;
    QTimer scriptTimer_;
    QElapsedTimer clock_;
    QElapsedTimer onlineSince_;
    QString connectedText_;
    bool online_ = false;
    bool rloginSession_ = false;
    bool protocolAfterScript_ = false;
    std::vector<book::EntryCorrection> corrections_;
    std::vector<uint8_t> chunk_, urgentBefore_;
    // Received bytes not yet shown because the send queue is full; reading waits meanwhile.
    std::vector<uint8_t> held_;
    bool heldUrgent_ = false;  // an Rlogin urgent byte is due after them
    bool readPaused_ = false;
    bool readHeld_ = false;  // a print job holds reading
    output::FileCaptureSink captureSink_;
    std::unique_ptr<output::SessionCapture> capture_;
    // Pass-through sessions: a terminal that reads what is passed on, only for the log.
    book::SessionEntry shadowEntry_;
    std::unique_ptr<term::Terminal> shadow_;
};

}  // namespace orv::session
