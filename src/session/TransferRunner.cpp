#include "session/TransferRunner.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <optional>

#include "net/HostOutput.h"
#include "session/TransferEngines.h"
#include "session/TransferFiles.h"
#include "xfer/TransferError.h"
#include "xfer/TransferEvents.h"
#include "xfer/TransferFormat.h"
#include "xfer/ZmodemOptions.h"

namespace orv::session {

namespace {

// Host data chunks up to this size are fed byte by byte, so that the bytes following the end of
// a transfer (the shell's prompt after "OO") go back to the terminal. The end of a transfer
// always follows a round trip, so its bytes come in a small chunk of their own.
constexpr size_t kBytewiseChunk = 256;
// Progress reaches the window at most this often; status changes go at once.
constexpr qint64 kRefreshMs = 100;
// Pump rounds before the event loop gets a turn (each round is at most one engine write).
constexpr int kPumpRounds = 16;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

struct TransferRunner::Impl final : xfer::TransferEvents, net::HostOutput {
    Impl(TransferRunner& q, TransferLink& link, const book::SessionEntry& entry,
         TransferRequest request)
        : q(q), link(link), entry(entry), req(std::move(request)), files(req.downloadFolder) {}

    TransferRunner& q;
    TransferLink& link;
    const book::SessionEntry& entry;
    TransferRequest req;
    TransferFiles files;
    std::unique_ptr<xfer::TransferEngine> engine;

    QElapsedTimer clock;
    QTimer deadline;  // the engine's next deadline
    uint64_t armed_for = 0;
    QTimer refresh;     // a progress refresh held back
    QTimer write_wait;  // the link stays backlogged
    QTimer pump_later;  // pumping goes on after input had its turn

    TransferFields fields;
    std::optional<xfer::TransferCounters> held;  // progress not shown yet
    qint64 shown_at = -kRefreshMs;
    bool started = false;
    bool running = false;
    bool ended = false;
    bool closed = false;
    bool in_send = false;  // inside link.sendData()
    int result = 0;
    QByteArray trailing;

    QString file_name;  // the file of a batch not reported done yet
    bool file_pending = false;
    bool file_named = false;  // file_name is settled
    uint64_t opens_seen = 0;  // files.downloadsOpened() when last looked at
    quint64 file_bytes = 0;

    // The engine waits only for the end of the transfer (awaitingFinalAnswer(), betweenFiles()),
    // since the host had said this many times that it discarded output.
    bool final_wait = false;
    uint64_t flushes_at_final = 0;

    uint64_t now() const { return uint64_t(clock.elapsed()); }

    // ---- net::HostOutput ----
    using net::HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t> bytes) override {
        if (bytes.empty()) return;
        in_send = true;
        link.sendData(bytes);
        in_send = false;
        if (link.sendBacklogged() && !write_wait.isActive()) write_wait.start();
    }

    // ---- xfer::TransferEvents ----
    void status(std::string_view text) override {
        showHeld();
        fields.status = qs(text);
        emitFields();
    }
    void error(std::string_view text) override {
        showHeld();
        fields.error = qs(text);
        emitFields();
    }
    void retry(std::string_view text, int error_count) override {
        showHeld();
        fields.status = QStringLiteral("Retrying");
        fields.error = qs(text);
        fields.totalErrors = QString::number(error_count);
        emitFields();
    }
    void fileName(std::string_view name) override {
        showHeld();
        reportFileDone();
        fields.fileName = qs(name);
        // A received file's name is the one stored. Some receivers open the file before they
        // tell its name, others after: an open since the last name is this file's; otherwise
        // the next open is, and the name is settled when the file is reported done.
        file_name = qs(name);
        file_named = req.send || files.downloadsOpened() != opens_seen;
        if (!req.send && file_named) file_name = storedName();
        opens_seen = files.downloadsOpened();
        file_pending = true;
        file_bytes = 0;
        emitFields();
    }
    void fileSize(std::string_view text) override {
        showHeld();
        fields.fileSize = qs(text);
        emitFields();
    }
    void progress(const xfer::TransferCounters& c) override {
        file_bytes = c.bytes_done;
        held = c;
        const QString& working = c.direction == xfer::TransferDirection::Sending
                                     ? QStringLiteral("Sending")
                                     : QStringLiteral("Receiving");
        qint64 t = clock.elapsed();
        if (fields.status != working || fields.error != QLatin1String("None") ||
            t - shown_at >= kRefreshMs) {
            showHeld();
            emitFields();
        } else if (!refresh.isActive()) {
            refresh.start(int(kRefreshMs - (t - shown_at)));
        }
    }
    void finished(int) override {}  // the runner looks at isDone() after every engine call

    // ---- fields ----
    void showHeld() {
        if (!held) return;
        const xfer::TransferCounters& c = *held;
        fields.byteCount = QString::number(c.bytes_done);
        uint64_t elapsed = c.now_ms >= c.start_ms ? c.now_ms - c.start_ms : 0;
        fields.elapsed = qs(xfer::formatHms(elapsed));
        fields.error = QStringLiteral("None");
        fields.status = c.direction == xfer::TransferDirection::Sending
                            ? QStringLiteral("Sending")
                            : QStringLiteral("Receiving");
        xfer::TransferProgress p = xfer::computeProgress(c.bytes_done, c.file_size, c.resume_offset,
                                                         elapsed, req.protocol);
        if (p.rate) fields.rate = QString::number(*p.rate);
        if (p.remaining_ms) fields.remaining = qs(xfer::formatHms(*p.remaining_ms));
        fields.percent = p.percent;
        fields.sizeKnown = p.size_known;
        fields.percentText = qs(xfer::percentText(p));
        held.reset();
    }
    void emitFields() {
        shown_at = clock.elapsed();
        refresh.stop();
        emit q.fieldsChanged(fields);
    }
    QString storedName() const {
        return QString::fromStdString(files.currentPath().filename().string());
    }
    void reportFileDone() {
        if (!file_pending) return;
        file_pending = false;
        if (!file_named && files.downloadsOpened() != opens_seen) {
            file_name = storedName();
            opens_seen = files.downloadsOpened();
        }
        emit q.fileDone(file_name, file_bytes);
    }

    // ---- driving the engine ----
    void feed(std::span<const uint8_t> data) {
        if (data.size() > kBytewiseChunk) {
            engine->feed(data, now());
            // What followed the end of the transfer in this chunk goes back to the terminal.
            if (size_t rest = engine->isDone() ? std::min(engine->unconsumed(), data.size()) : 0)
                trailing.append(reinterpret_cast<const char*>(data.data() + data.size() - rest),
                                qsizetype(rest));
            return;
        }
        for (size_t i = 0; i < data.size(); ++i) {
            engine->feed(data.subspan(i, 1), now());
            if (engine->isDone()) {
                auto rest = data.subspan(i + 1 - std::min<size_t>(engine->unconsumed(), 1));
                trailing.append(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));
                return;
            }
        }
    }

    // After every call into the engine: end, or keep it going.
    void afterEngine() {
        if (!running) return;
        if (engine->isDone()) return end(engine->result());
        if (!atTheEnd()) {
            final_wait = false;
        } else if (!final_wait) {
            final_wait = true;
            flushes_at_final = link.hostFlushes();
        }
        pump();
        if (!running) return;
        armDeadline();
    }

    void pump() {
        for (int round = 0; engine->wantsPump() && !engine->isDone(); ++round) {
            if (link.sendBacklogged()) {
                if (!write_wait.isActive()) write_wait.start();
                return;
            }
            if (round == kPumpRounds) {
                pump_later.start();
                return;
            }
            engine->pump(now());
        }
        if (engine->isDone()) end(engine->result());
    }

    void armDeadline() {
        std::optional<uint64_t> d = engine->nextDeadline();
        if (!d) {
            deadline.stop();
            return;
        }
        // A timer already set for an earlier moment stays: its tick re-arms for the later one.
        if (deadline.isActive() && armed_for <= *d) return;
        uint64_t t = now();
        armed_for = *d;
        deadline.start(int(std::min<uint64_t>(*d > t ? *d - t : 0, INT_MAX)));
    }

    bool atTheEnd() const { return engine->awaitingFinalAnswer() || engine->betweenFiles(); }

    // Everything the transfer carries is confirmed and only its end is missing: the host
    // discarded its output since (a peer's terminal flushed as the peer exited), or, for a
    // sender, no answer came in the whole wait. The peer has every file whole, so the transfer
    // is done; sending the EOT or the end block again would only reach the host's shell as
    // typed input.
    bool endLost(bool deadline_passed) const {
        if (!final_wait || !atTheEnd()) return false;
        if (link.hostFlushes() != flushes_at_final) return true;
        return deadline_passed && engine->awaitingFinalAnswer();
    }

    void end(int r) {
        if (ended) return;
        running = false;
        ended = true;
        result = r;
        deadline.stop();
        refresh.stop();
        write_wait.stop();
        pump_later.stop();
        keepPeerSettings(*engine);
        showHeld();
        if (r == 0) reportFileDone();
        QString text = TransferRunner::resultText(r);
        if (req.send) {
            fields.status = r == 0 ? QStringLiteral("Done") : QStringLiteral("Error");
            fields.error = r == 0 ? QStringLiteral("Successful") : text;
        } else if (req.protocol == xfer::TransferProtocol::Zmodem) {
            fields.status = r < 0 ? QStringLiteral("Transfer cancelled") : QStringLiteral("Done");
            if (r < 0) fields.error = text;
        } else {
            fields.status = r == 0 ? QStringLiteral("Done") : QStringLiteral("Transfer terminated");
            // A receive that gave up after max_errors shows the text of the last error.
            bool last_error_shown = r == xfer::xfer_error::kMaxErrors &&
                                    fields.error != QLatin1String("None") &&
                                    !fields.error.isEmpty();
            if (r < 0 && !last_error_shown) fields.error = text;
        }
        fields.ended = true;
        emitFields();
        emit q.finished(r, trailing);
    }
};

TransferRunner::TransferRunner(TransferLink& link, const book::SessionEntry& entry,
                               TransferRequest request, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(*this, link, entry, std::move(request))) {
    Impl& d = *d_;
    d.deadline.setSingleShot(true);
    d.deadline.setTimerType(Qt::PreciseTimer);
    connect(&d.deadline, &QTimer::timeout, this, [this] {
        if (!d_->running) return;
        std::optional<uint64_t> due = d_->engine->nextDeadline();
        if (d_->endLost(due && *due <= d_->now())) return d_->end(0);
        d_->engine->tick(d_->now());
        d_->afterEngine();
    });
    d.refresh.setSingleShot(true);
    connect(&d.refresh, &QTimer::timeout, this, [this] {
        d_->showHeld();
        d_->emitFields();
    });
    d.write_wait.setSingleShot(true);
    d.write_wait.setInterval(int(xfer::kZmodemWriteTimeoutMs));
    connect(&d.write_wait, &QTimer::timeout, this, [this] {
        // The connection took nothing for the whole wait: the transfer ends as timed out.
        if (d_->running && d_->link.sendBacklogged()) d_->end(xfer::xfer_error::kTimeout);
    });
    d.pump_later.setSingleShot(true);
    d.pump_later.setInterval(0);
    connect(&d.pump_later, &QTimer::timeout, this, [this] {
        if (!d_->running) return;
        d_->pump();
        if (d_->running) d_->armDeadline();
    });
}

TransferRunner::~TransferRunner() = default;

void TransferRunner::start() {
    Impl& d = *d_;
    if (d.started) return;
    d.started = true;
    d.clock.start();
    TransferFields& f = d.fields;
    f.title = d.req.send ? QStringLiteral("Sending") : QStringLiteral("File Receiving");
    f.protocol = qs(xfer::protocolDisplayName(d.req.protocol));
    f.status = d.req.send ? QStringLiteral("Sending") : QStringLiteral("Waiting...");
    f.error = QStringLiteral("None");
    f.byteCount = QStringLiteral("0");
    f.totalErrors = QStringLiteral("0");
    d.engine = makeTransferEngine(TransferEngineParts{d, d, d.files, d.entry, d.req});
    if (!d.engine) {
        d.ended = true;
        d.result = kNotAvailable;
        f.status = QStringLiteral("Error");
        f.error = QStringLiteral("%1 transfers are not available yet").arg(f.protocol);
        f.ended = true;
        d.emitFields();
        emit finished(kNotAvailable, {});
        return;
    }
    d.running = true;
    d.emitFields();
    d.engine->start(d.now());
    if (!d.req.firstBytes.isEmpty() && d.running && !d.engine->isDone()) {
        QByteArray first = d.req.firstBytes;
        d.feed(
            std::span(reinterpret_cast<const uint8_t*>(first.constData()), size_t(first.size())));
    }
    d.afterEngine();
}

void TransferRunner::cancel() {
    Impl& d = *d_;
    if (!d.running) return;
    d.link.purgeInput();
    d.engine->cancel(d.now());
    d.afterEngine();
}

void TransferRunner::close() {
    Impl& d = *d_;
    if (d.running) cancel();
    if (d.closed || !d.engine) return;
    d.closed = true;
    if (d.link.linkConnected()) d.engine->closeCancel(d.now());
}

void TransferRunner::setWriteTimeout(int ms) { d_->write_wait.setInterval(ms); }

bool TransferRunner::running() const { return d_->running; }
int TransferRunner::result() const { return d_->result; }
const TransferFields& TransferRunner::fields() const { return d_->fields; }

QString TransferRunner::currentFile() const {
    if (d_->req.send) return d_->file_name;
    return QString::fromStdString(d_->files.currentPath().string());
}

QString TransferRunner::resultText(int result) {
    if (result == kNotAvailable) return QStringLiteral("not available yet");
    // The X/YMODEM senders' own results: an ACK (1) or a NAK (2) where the receiver's start byte
    // was awaited, a CAN (3) from the receiver.
    if (result == 1) return resultText(xfer::xfer_error::kProtocol);
    if (result == 2) return resultText(xfer::xfer_error::kNakReceived);
    if (result == 3) return resultText(xfer::xfer_error::kCancelReceived);
    std::string_view t = xfer::transferErrorText(result);
    if (!t.empty()) return qs(t);
    return result == 0 ? QString() : QStringLiteral("error %1").arg(result);
}

bool TransferRunner::answersEachPacket() const {
    using P = xfer::TransferProtocol;
    const P p = d_->req.protocol;
    return p != P::Zmodem && p != P::YmodemG && p != P::Ascii;
}

void TransferRunner::hostData(std::span<const uint8_t> data) {
    Impl& d = *d_;
    if (!d.running) {
        if (d.ended && !data.empty())
            emit hostDataAfterEnd(
                QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
        return;
    }
    const bool flushed = d.endLost(false);
    d.feed(data);
    if (flushed && d.running && !d.engine->isDone() && d.atTheEnd()) {
        // What came after the host's discard is no answer (the shell's prompt): the terminal's.
        d.trailing.append(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
        return d.end(0);
    }
    d.afterEngine();
}

void TransferRunner::sendDrained() {
    Impl& d = *d_;
    d.write_wait.stop();
    if (!d.running) return;
    if (d.in_send) {
        // Told from inside one of the engine's own writes: pump once that call has returned.
        d.pump_later.start();
        return;
    }
    d.pump();
    if (d.running) d.armDeadline();
}

void TransferRunner::connectionLost() {
    Impl& d = *d_;
    if (!d.running) return;
    d.engine->connectionLost(d.now());
    d.afterEngine();
}

}  // namespace orv::session
