#include "session/Session.h"

#include "book/EntryFile.h"
#include "net/OnlineClock.h"
#include "net/TelnetDataOutput.h"
#include "net/TelnetHandler.h"
#include "session/EntrySidecar.h"
#include "session/SocketChannel.h"

namespace orv::session {

namespace {
constexpr std::size_t kBatch = 1023;  // bytes handed to the terminal at a time
constexpr int kChunksPerWakeUp = 16;  // a flooding host cannot starve the event loop
constexpr int64_t kPumpBudgetMs = 8;  // nor keep the window from repainting for long

// The status bar's connection text.
QString connectedTextFor(const QString& host) { return QString("%1 is connected").arg(host); }
}  // namespace

Session::Session(book::SessionEntry& working, SessionConfig config, QObject* parent)
    : QObject(parent),
      entry_(working),
      config_(std::move(config)),
      dataOut_(static_cast<net::HostOutput&>(*this)),
      terminal_(std::make_unique<term::Terminal>(entry_, dataOut_, config_.scrollback,
                                                 static_cast<net::HostOutput*>(this))),
      rlogin_(static_cast<net::HostOutput&>(*this)) {
    clock_.start();
    terminal_->setEvents(this);
    pipeline_ = std::make_unique<term::ReceivePipeline>(entry_, *terminal_, dataOut_);
    pipeline_->setAutoStart(true);
    toPassThrough_.session = this;
    if (config_.passthrough)
        pipeline_->setConsumer(&toPassThrough_, term::ReceivePipeline::Mode::PassThrough);
    typed_ = std::make_unique<keyboard::TypedSender>(entry_, dataOut_,
                                                     static_cast<keyboard::EchoSink*>(this));
    keys_ = std::make_unique<keyboard::KeyTranslator>(keyMap_, terminal_->modes(), entry_, *typed_);
    keys_->setRloginCodec(&rlogin_);
    capture_ = std::make_unique<output::SessionCapture>(entry_, captureSink_, config_.dataFolder);
    capture_->setScreen(&terminal_->screen());
    capture_->setFailureHandler([this](const std::string& text) {
        emit notice(QString::fromStdString(text));
        emit captureChanged(capture_->on());  // a log given up takes the check mark with it
    });
    terminal_->setCaptureHook(capture_.get());

    connect(&cm_, &ConnectionManager::progress, this, &Session::progress);
    connect(&cm_, &ConnectionManager::failed, this,
            [this](const QString& message, const QString& caption) {
                restoreCorrected();
                emit connectFailed(message, caption);
            });
    connect(&cm_, &ConnectionManager::notice, this, &Session::notice);
    connect(&cm_, &ConnectionManager::established, this, &Session::onEstablished);
    channel_ = std::make_unique<SocketChannel>();
    autoStartTimer_.setSingleShot(true);
    connect(&autoStartTimer_, &QTimer::timeout, this, [this] {
        pipeline_->tick(static_cast<uint64_t>(nowMs()));
        scheduleAutoStart();
    });
    scriptTimer_.setSingleShot(true);
    connect(&scriptTimer_, &QTimer::timeout, this, [this] {
        if (script_ && !script_->finished()) script_->tick(nowMs());
        scheduleScript();
    });
}

Session::~Session() {
    terminal_->setZmodemHook(nullptr);
    terminal_->setCaptureHook(nullptr);
    capture_->setFailureHandler(nullptr);
    capture_->finish();
    terminal_->setWaitHook(nullptr);
    terminal_->setEvents(nullptr);
}

QString Session::clockText() const {
    return online_ ? QString::fromStdString(net::formatOnlineClock(onlineSince_.elapsed()))
                   : QString();
}

void Session::start() {
    if (online_ || connecting()) return;
    book::EntryCheck check = book::checkEntryNumbers(entry_);
    corrections_.clear();
    if (check.refusal) {
        emit connectFailed(QString::fromStdString(*check.refusal), "Error");
        return;
    }
    cm_.setTimeout(config_.connectTimeoutMs);
    book::applyCorrections(entry_, check.corrections);
    corrections_ = std::move(check.corrections);
    const std::string_view name = book::textOf(entry_.entry_name);
    for (const book::EntryCorrection& c : corrections_)
        emit notice(QString::fromStdString(book::correctionText(name, c)));
    transport_ = book::transportOf(entry_);
    if (transport_ == book::Transport::Serial) {
        startSerial();
        return;
    }
    // SSH reaches its server through the same lookup and TCP connection, never through the
    // firewall login script.
    book::SessionEntry target = entry_;
    if (transport_ == book::Transport::Ssh) {
        target.use_firewall = 0;
        if (target.port == 0) target.port = 22;
    }
    cm_.start(target, config_.firewallAddress, config_.firewallPort);
}

void Session::reloadKeyMap() {
    keyMap_ = keyboard::kbdfile::loadKeyMap(config_.dataFolder, entry_.terminal_type);
}

void Session::cancelConnect() {
    cm_.cancel();
    cancelCarrier();
    restoreCorrected();
}

void Session::disconnect() {
    if (connecting()) cancelConnect();
    end(false);
}

// An SSH handshake or serial open in progress stops; nothing is reported afterwards.
void Session::cancelCarrier() { stopSsh(); }

void Session::restoreCorrected() {
    book::undoCorrections(entry_, corrections_);
    corrections_.clear();
}

void Session::dropConnection() {
    channel_->purgeInput();
    end(true);
}

void Session::onEstablished(int fd) {
    if (transport_ == book::Transport::Ssh) {
        startSsh(fd);
        return;
    }
    auto socket = std::make_unique<SocketChannel>();
    socket->attach(fd, entry_.login_protocol == 1);
    attachChannel(std::move(socket), cm_.hostName());
}

void Session::attachChannel(std::unique_ptr<HostChannel> channel, const QString& hostText) {
    channel_ = std::move(channel);
    HostChannel* c = channel_.get();
    connect(c, &HostChannel::readyRead, this, &Session::pump);
    connect(c, &HostChannel::urgentData, this, &Session::urgent);
    // From the event loop: the queue can drain inside a write made while a batch is shown.
    connect(
        c, &HostChannel::drained, this,
        [this] {
            resumeReading();
            if (consumer_) consumer_->sendDrained();
        },
        Qt::QueuedConnection);
    // A send error can surface in the middle of a batch: end the session from the event loop.
    connect(
        c, &HostChannel::connectionLost, this, [this] { end(true); }, Qt::QueuedConnection);

    const bool network =
        transport_ == book::Transport::Telnet || transport_ == book::Transport::Rlogin;
    rloginSession_ = transport_ == book::Transport::Rlogin;
    readPaused_ = false;
    held_.clear();
    heldUrgent_ = false;
    if (readHeld_) channel_->setReadNotifications(false);
    dataOut_.setTelnet(transport_ == book::Transport::Telnet);
    online_ = true;
    typed_->setConnected(true);
    // Only Telnet and Rlogin put a protocol in the stream: on SSH and serial lines 255 is data.
    terminal_->setNetworkSession(network);
    rlogin_.reset();
    terminal_->sessionStarted();
    pipeline_->sessionStarted();
    autoStartAnnounced_ = false;
    rlogin_.setWindowSize(terminal_->screen().rows(), terminal_->screen().columns());
    reloadKeyMap();
    onlineSince_.start();
    connectedText_ = connectedTextFor(hostText);
    emit established(connectedText_);
    if (entry_.capture_enabled != 0) startCapture();

    if (firewallScriptRuns())
        startScript(config_.dataFolder / "pxtel.txt", true);
    else
        startProtocol();
}

void Session::runScript(const std::filesystem::path& file) {
    if (online_ && !script_) startScript(file, false);
}

void Session::startScript(const std::filesystem::path& file, bool thenProtocol) {
    protocolAfterScript_ = thenProtocol;
    script_ =
        std::make_unique<script::ScriptRun>(file, entry_, static_cast<script::ScriptSender&>(*this),
                                            static_cast<script::ScriptMessageSink&>(*this),
                                            static_cast<script::ScriptRunEvents*>(this));
    terminal_->setWaitHook(script_.get());
    script_->start(nowMs());
    scheduleScript();
}

void Session::startProtocol() {
    if (!online_) return;
    if (transport_ == book::Transport::Ssh || transport_ == book::Transport::Serial) return;
    if (rloginSession_) {
        const QByteArray local = config_.localUser.toLocal8Bit();
        rlogin_.sendStartup(std::string_view(local.constData(), static_cast<size_t>(local.size())),
                            book::textOf(entry_.rlogin_user), book::textOf(entry_.terminal_id));
    } else {
        terminal_->telnet().sendOpeningRequests();
    }
}

void Session::pump() {
    if (!online_ || readPaused_ || readHeld_) return;
    const int64_t started = nowMs();
    // Bytes held back when the send queue filled go first.
    bool more = feedHeld();
    for (int i = 0; more && i < kChunksPerWakeUp && online_ && nowMs() - started < kPumpBudgetMs;
         ++i) {
        if (channel_->queueFull()) {
            pauseReading();
            break;
        }
        chunk_.clear();
        urgentBefore_.clear();
        bool endsAtMark = false;
        const int n =
            channel_->readChunk(chunk_, endsAtMark, rloginSession_ ? &urgentBefore_ : nullptr);
        for (uint8_t b : urgentBefore_) rlogin_.urgent(b);
        if (n == HostChannel::kLost) {
            end(true);
            return;
        }
        if (n == 0) break;
        if (rloginSession_) {
            std::optional<std::size_t> beforeMark;
            if (endsAtMark) beforeMark = chunk_.size();
            chunk_.resize(rlogin_.takeData(std::span(chunk_), beforeMark));
        }
        // The urgent byte belongs right after this chunk; the exception notification does not
        // always come, so it is collected here too.
        const bool urgentAfter = rloginSession_ && endsAtMark;
        more = feedUntilFull(chunk_, urgentAfter);
        channel_->acknowledgeReceived();
        if (more && urgentAfter) urgent();
        if (!channel_->mayHoldMore()) break;
    }
    if (rloginSession_ && online_ && !readPaused_) urgent();
    if (script_ && !script_->finished()) {
        script_->tick(nowMs());
        scheduleScript();
    }
    emit received();
}

// Feeds the terminal in batches while the send queue has room. When the answers to the host fill
// it (a host that floods requests and reads nothing), the rest is held and reading stops until
// the queue has drained: memory stays bounded, and no byte is lost or reordered.
bool Session::feedUntilFull(std::span<const uint8_t> bytes, bool urgentAfter) {
    for (std::size_t at = 0; at < bytes.size();) {
        if (!online_) return false;
        if (channel_->queueFull()) {
            held_.assign(bytes.begin() + static_cast<long>(at), bytes.end());
            heldUrgent_ = urgentAfter;
            pauseReading();
            return false;
        }
        const std::size_t n = std::min(kBatch, bytes.size() - at);
        feedTerminal(bytes.subspan(at, n));
        at += n;
    }
    return online_;
}

bool Session::feedHeld() {
    if (held_.empty()) return true;
    std::vector<uint8_t> held;
    held.swap(held_);
    const bool urgentAfter = heldUrgent_;
    heldUrgent_ = false;
    if (!feedUntilFull(held, urgentAfter)) return false;
    if (urgentAfter) urgent();
    return true;
}

void Session::pauseReading() {
    readPaused_ = true;
    channel_->setReadNotifications(false);
}

void Session::resumeReading() {
    if (!online_ || !readPaused_) return;
    readPaused_ = false;
    if (readHeld_) return;
    channel_->setReadNotifications(true);
    pump();  // the held bytes, then whatever waits in the socket
}

void Session::holdReading(bool hold) {
    readHeld_ = hold;
    // Released, the notifier reports what waits in the socket from the event loop.
    if (online_ && !readPaused_) channel_->setReadNotifications(!hold);
}

void Session::urgent() {
    for (uint8_t b : channel_->readUrgent()) rlogin_.urgent(b);
}

void Session::end(bool byHost) {
    if (!online_) return;
    online_ = false;
    typed_->setConnected(false);
    // What the carrier knows of the end (an SSH shell's exit status).
    if (const QString why = byHost ? channel_->lostReason() : QString(); !why.isEmpty())
        emit notice(why);
    channel_->close();
    readPaused_ = false;
    held_.clear();
    scriptTimer_.stop();
    autoStartTimer_.stop();
    pipeline_->sessionStarted();
    if (HostDataConsumer* c = consumer_) {
        setDataConsumer(nullptr);
        c->connectionLost();
    }
    if (script_ && !script_->finished()) script_->connectionLost();
    terminal_->setWaitHook(nullptr);
    std::string message, detail;
    // Out-of-range numbers the user left alone go back as they were: the file keeps them, and
    // the next start() reports them again.
    restoreCorrected();
    book::SessionEntry toSave = entry_;
    if (config_.beforeSave) config_.beforeSave(toSave);
    if (saveEntryAndSidecar(config_.dataFolder, toSave, config_.entryFile, &message, &detail) != 0)
        emit saveFailed(QString::fromStdString(message), QString::fromStdString(detail));
    // The entry was saved with capture_enabled as it is; the held bytes are written now.
    if (capture_->on()) {
        capture_->finish();
        emit captureChanged(false);
    }
    emit closed(byHost);
}

void Session::sendToHost(std::span<const uint8_t> bytes) {
    if (channel_->connected()) channel_->write(bytes);
}

void Session::echo(std::span<const uint8_t> bytes) {
    if (config_.passthrough) {
        emit passthroughData(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                        static_cast<int>(bytes.size())));
        captureThrough(bytes);
    } else {
        terminal_->feed(bytes);
    }
}

void Session::echoAddedLineFeed() {
    const uint8_t lf = 10;
    if (config_.passthrough) {
        emit passthroughData(QByteArray(1, '\n'));
        captureThrough(std::span(&lf, 1));
    } else {
        terminal_->receive(std::span(&lf, 1));
    }
}

void Session::sendTelnetCommand(uint8_t code) {
    const uint8_t command[2] = {255, code};
    sendToHost(command);
}

void Session::setTerminalHeight(int rows) { terminal_->setTerminalHeight(rows); }

void Session::terminalSizeChanged(int columns, int rows) {
    if (rloginSession_ && online_) rlogin_.resized(rows, columns);
    if (online_) channel_->terminalResized(columns, rows);
}

// --- session capture ------------------------------------------------------------------------

void Session::toggleCapture() {
    if (capture_->on()) {
        capture_->stop();
        emit captureChanged(false);
    } else if (online_) {
        startCapture();
    }
}

void Session::startCapture() {
    const auto state = capture_->start();
    if (state != output::SessionCapture::State::Asking) {
        captureAnswered(state);
    } else if (config_.overwriteLog) {
        captureAnswered(capture_->answer(*config_.overwriteLog));
    } else {
        emit captureChanged(true);
        emit captureQuestion(QString::fromLatin1(output::kCaptureExistsText));
    }
}

void Session::answerCapture(bool overwrite) {
    if (capture_->state() == output::SessionCapture::State::Asking)
        captureAnswered(capture_->answer(overwrite));
}

void Session::captureAnswered(output::SessionCapture::State state) {
    if (state == output::SessionCapture::State::Off)
        emit captureMessage(QString::fromLatin1(output::kCaptureOpenErrorText), "Message");
    emit captureChanged(capture_->on());
}

// --- firewall script ------------------------------------------------------------------------

void Session::scheduleScript() {
    if (!script_ || script_->finished()) {
        scriptTimer_.stop();
        return;
    }
    if (auto deadline = script_->nextDeadline())
        scriptTimer_.start(static_cast<int>(std::max<int64_t>(0, *deadline - nowMs())));
    else
        scriptTimer_.stop();
}

void Session::show(const script::ScriptMessage& message) { emit scriptMessage(message); }

void Session::passwordRequested() { emit passwordNeeded(); }

void Session::answerPassword(const QString& password) {
    if (!script_) return;
    const QByteArray text = password.toLocal8Bit();
    script_->passwordEntered(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                             nowMs());
    scheduleScript();
}

void Session::cancelPassword() {
    if (script_) script_->passwordCancelled();
}

void Session::cancelScript() {
    if (script_) script_->cancel();
}

void Session::finished(bool success) {
    // The run must outlive this call: the rest happens from the event loop.
    QTimer::singleShot(0, this, [this, success] {
        terminal_->setWaitHook(nullptr);
        scriptTimer_.stop();
        // Through the firewall, the session is with the host behind it (known before the
        // script's end is announced, so the front ends show it).
        const bool through = protocolAfterScript_ && success && online_;
        if (through) {
            const auto host = book::textOf(entry_.host_address);
            connectedText_ =
                connectedTextFor(QString::fromLatin1(host.data(), static_cast<int>(host.size())));
        }
        emit scriptFinished(success);
        if (!protocolAfterScript_) {
            // A script run on request: the session goes on as it was.
        } else if (!success) {
            disconnect();
        } else if (through && online_) {
            startProtocol();
        }
        script_.reset();
    });
}

}  // namespace orv::session
