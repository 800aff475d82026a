// The receive pipeline's side of Session: batches to the terminal, the pass-through or a
// transfer's consumer, the ZMODEM auto-start announcement, and the TransferLink.
#include "net/TelnetDataOutput.h"
#include "net/TelnetHandler.h"
#include "session/Session.h"

namespace orv::session {

// One batch down the receive pipeline: to the terminal, the pass-through, or a transfer.
void Session::feedTerminal(std::span<const uint8_t> bytes) {
    pipeline_->receive(bytes, static_cast<uint64_t>(nowMs()));
    afterBatch();
}

// A ZMODEM start the terminal recognised is announced once; whoever runs the transfer sets its
// consumer from the signal (or within the same event-loop turn), else the bytes held for it go
// back to the terminal.
void Session::afterBatch() {
    scheduleAutoStart();
    if (!pipeline_->autoStartWaiting() || autoStartAnnounced_) return;
    autoStartAnnounced_ = true;
    const std::vector<uint8_t> first = pipeline_->takeAutoStart();
    emit zmodemAutoStart(QByteArray(reinterpret_cast<const char*>(first.data()),
                                    static_cast<qsizetype>(first.size())));
    if (!pipeline_->autoStartWaiting()) {
        autoStartAnnounced_ = false;
        return;
    }
    QTimer::singleShot(0, this, [this] {
        autoStartAnnounced_ = false;
        if (!pipeline_->autoStartWaiting()) return;
        pipeline_->declineAutoStart();
        afterBatch();  // the bytes given back may hold the next start
        emit received();
    });
}

void Session::scheduleAutoStart() {
    if (const auto deadline = pipeline_->nextDeadline())
        autoStartTimer_.start(
            static_cast<int>(std::max<int64_t>(0, static_cast<int64_t>(*deadline) - nowMs())));
    else
        autoStartTimer_.stop();
}

void Session::setDataConsumer(HostDataConsumer* consumer) {
    consumer_ = consumer;
    toConsumer_.target = consumer;
    channel_->setQuickAck(consumer != nullptr && consumer->answersEachPacket());
    if (consumer)
        pipeline_->setConsumer(&toConsumer_, term::ReceivePipeline::Mode::Transfer);
    else if (config_.passthrough)
        pipeline_->setConsumer(&toPassThrough_, term::ReceivePipeline::Mode::PassThrough);
    else
        pipeline_->setConsumer(nullptr);
}

void Session::giveBackToTerminal(std::span<const uint8_t> data) {
    pipeline_->giveBack(data);
    afterBatch();
    emit received();
}

void Session::sendData(std::span<const uint8_t> bytes) {
    if (!channel_->connected()) return;
    if (transport_ != book::Transport::Telnet) {
        channel_->write(bytes);
        return;
    }
    encoded_.clear();
    net::appendTelnetData(bytes, !terminal_->telnet().weSendBinary(), encoded_);
    channel_->write(encoded_);
}

uint64_t Session::hostFlushes() const {
    return transport_ == book::Transport::Telnet ? terminal_->telnet().synchCount() : 0;
}

void Session::purgeInput() {
    std::vector<uint8_t> dropped;
    dropped.swap(held_);
    heldUrgent_ = false;
    if (const int n = channel_->buffered(); n > 0) {
        const std::size_t at = dropped.size();
        dropped.resize(at + static_cast<std::size_t>(n));
        const int got = channel_->read(dropped.data() + at, n);  // from the buffer only
        dropped.resize(at + static_cast<std::size_t>(std::max(got, 0)));
    }
    channel_->purgeInput();
    pipeline_->discard(dropped);
    pipeline_->purge();
}

void Session::ToPassThrough::hostData(std::span<const uint8_t> data) {
    emit session->passthroughData(QByteArray(reinterpret_cast<const char*>(data.data()),
                                             static_cast<qsizetype>(data.size())));
    session->captureThrough(data);
}

void Session::captureThrough(std::span<const uint8_t> bytes) {
    if (!capture_->captureOn()) return;
    if (!shadow_) {
        // The Telnet commands are out already and its answers go nowhere: it only decides what
        // is text, and where the tabs reach.
        shadowEntry_ = entry_;
        shadowEntry_.login_protocol = 1;
        shadow_ = std::make_unique<term::Terminal>(shadowEntry_, silent_, config_.scrollback);
        shadow_->setCaptureHook(capture_.get());
        capture_->setScreen(&shadow_->screen());
    }
    shadow_->receive(bytes);
}

}  // namespace orv::session
