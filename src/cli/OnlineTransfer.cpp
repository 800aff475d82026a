// The transfer steps of orvanta-cli and auto-started ZMODEM downloads during any step.
#include <unistd.h>

#include <QFileInfo>

#include "cli/CliMessage.h"
#include "cli/OnlineRun.h"

namespace orv::cli {

void OnlineRun::startTransfer(const OnlineStep* step, const QByteArray& firstBytes) {
    if (transfer_) return;
    session::TransferRequest req;
    req.send = step && step->kind == OnlineStep::Send;
    req.protocol = step ? step->protocol : xfer::TransferProtocol::Zmodem;
    if (step)
        for (const std::string& f : step->files) req.files << QString::fromStdString(f);
    req.downloadFolder = downloadFolder_;
    if (step && !req.send && !step->files.empty()) req.receivePath = step->files.front();
    req.firstBytes = firstBytes;
    transferStep_ = step != nullptr;
    // An --expect or --sleep running when a download starts by itself waits for it, then goes
    // on with its whole time.
    if (!transferStep_ && stepTimer_.isActive()) {
        pausedStepMs_ = stepTimer_.interval();
        stepTimer_.stop();
    }
    report_ = std::make_unique<TransferReport>(err_, ::isatty(STDERR_FILENO) == 1);
    transfer_ = std::make_unique<session::TransferRunner>(session_, entry_, req);
    session::TransferRunner* r = transfer_.get();
    connect(r, &session::TransferRunner::fieldsChanged, this,
            [this, r](const session::TransferFields& f) {
                report_->update(f, QFileInfo(r->currentFile()).fileName());
            });
    connect(r, &session::TransferRunner::fileDone, this,
            [this, r](const QString& name, quint64 bytes) {
                report_->fileDone(name, bytes, r->fields());
            });
    connect(r, &session::TransferRunner::finished, this,
            [this](int result, const QByteArray& trailing) { transferFinished(result, trailing); });
    // The engine starts (and takes the auto-start's first bytes) before the bytes the session
    // held since then reach it.
    r->start();
    if (transfer_.get() == r) session_.setDataConsumer(r);
}

void OnlineRun::transferFinished(int result, const QByteArray& trailing) {
    session::TransferRunner* r = transfer_.get();
    session_.setDataConsumer(nullptr);
    report_->finished(r->fields());
    r->close();  // the window's close: ZMODEM's closing CAN after a send
    if (!trailing.isEmpty())
        session_.giveBackToTerminal(std::span(
            reinterpret_cast<const uint8_t*>(trailing.constData()), size_t(trailing.size())));
    // The runner is inside its own signal: it goes once the event loop has it back.
    transfer_.release()->deleteLater();
    const bool fromStep = transferStep_;
    transferStep_ = false;
    if (done_) return;
    if (fromStep) {
        if (result == 0)
            QTimer::singleShot(0, this, [this] { nextStep(); });
        else
            stepFailed(session::TransferRunner::resultText(result).toStdString());
        return;
    }
    if (pausedStepMs_ >= 0) {
        stepTimer_.start(pausedStepMs_);
        pausedStepMs_ = -1;
    }
}

}  // namespace orv::cli
