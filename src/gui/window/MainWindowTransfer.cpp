// The main window and file transfer: Receive and Send choose the files the protocol needs, a
// runner takes the session's data while it runs, the transfer window shows its fields; at the end
// the terminal gets the data back. A ZMODEM download the host starts opens the same window.

#include <QAction>
#include <QApplication>
#include <QFileInfo>

#include "gui/terminal/TerminalView.h"
#include "gui/transfer/BatchListDialog.h"
#include "gui/transfer/TransferWindow.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShowFileDialog.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainToolBar.h"
#include "gui/window/MainWindow.h"
#include "session/DefaultDirectories.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "session/TransferRunner.h"
#include "xfer/TransferProtocol.h"

namespace orv::gui {

namespace {

constexpr const char* kFileOpenError = "File open error";
constexpr int kLostConnection = -16;

QString chooseFile(QWidget* owner, const char* title, bool mustExist) {
    QString path;
    const FileRequest request{
        .owner = owner, .title = title, .filters = {{"(*.*)", "*.*"}}, .mustExist = mustExist};
    return ShowFileDialog(request, &path) ? path : QString();
}

}  // namespace

std::filesystem::path MainWindow::downloadFolder() {
    std::filesystem::path folder = book::textOf(working_.download_dir);
    if (folder.empty()) folder = settings_->readText("DOWNLOAD").toStdString();
    if (folder.empty()) folder = location_.folderPath();
    if (session::CreateMissingDirectories(folder) < 0) {
        // Also reached from the session's auto-start signal: the box waits for the event loop.
        const QString text = QString("Cannot create the download folder %1")
                                 .arg(QString::fromStdString(folder.string()));
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                showMessage(this,
                            {.text = text, .caption = "Error", .icon = QMessageBox::Critical});
            },
            Qt::QueuedConnection);
        return {};
    }
    return folder;
}

void MainWindow::startTransfer(bool send) {
    if (transfer_ || !session_->online()) return;
    const auto protocol = xfer::protocolFromNumber(working_.transfer_protocol);
    if (!protocol) return;
    if (working_.max_errors == 0) working_.max_errors = 5;

    session::TransferRequest request;
    request.send = send;
    request.protocol = *protocol;
    const bool batch = xfer::protocolIsBatch(*protocol);
    if (send && batch) {
        BatchListDialog list(this);
        if (list.exec() != QDialog::Accepted || list.files().isEmpty()) return;
        request.files = list.files();
    } else if (send) {
        const QString path = chooseFile(this, "Open File", true);
        if (path.isEmpty()) return;
        if (QFileInfo(path).size() == 0) {
            showEmptySend(path);
            return;
        }
        request.files = {path};
    } else if (batch) {
        request.downloadFolder = downloadFolder();
        if (request.downloadFolder.empty()) return;
    } else {
        const QString path = chooseFile(this, "Save File", false);
        if (path.isEmpty()) {
            showMessage(this, {.text = kFileOpenError});
            return;
        }
        request.receivePath = path.toStdString();
    }
    // The session may have ended while a chooser was open.
    if (!session_->online()) return;
    runTransfer(std::move(request));
}

void MainWindow::startAutoReceive(const QByteArray& firstBytes) {
    if (transfer_) return;
    session::TransferRequest request;
    request.protocol = xfer::TransferProtocol::Zmodem;
    request.downloadFolder = downloadFolder();
    request.firstBytes = firstBytes;
    // Without a consumer set now, the held bytes go back to the terminal.
    if (request.downloadFolder.empty()) return;
    if (working_.max_errors == 0) working_.max_errors = 5;
    runTransfer(std::move(request));
}

void MainWindow::runTransfer(session::TransferRequest request) {
    runner_ = new session::TransferRunner(*session_, working_, std::move(request), this);
    transfer_ = new TransferWindow(this);
    transfer_->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(runner_, &session::TransferRunner::fieldsChanged, transfer_.data(),
            qOverload<const session::TransferFields&>(&TransferWindow::show));
    connect(runner_, &session::TransferRunner::finished, this, &MainWindow::transferFinished);
    connect(runner_, &session::TransferRunner::hostDataAfterEnd, this, [this](const QByteArray& d) {
        if (dropAfterTransfer_) {
            droppedAfterTransfer_ += quint64(d.size());
            return;
        }
        session_->giveBackToTerminal(
            std::span(reinterpret_cast<const uint8_t*>(d.constData()), size_t(d.size())));
    });
    connect(transfer_, &TransferWindow::cancelRequested, runner_, &session::TransferRunner::cancel);
    connect(transfer_, &TransferWindow::closeRequested, this, &MainWindow::closeTransfer);
    setTransferCommandsEnabled(false);
    transfer_->show();
    runner_->start();
    transfer_->show(runner_->fields());
    // The runner takes the host's data from here (an auto-start's held bytes come first); a
    // transfer that ended at once has given it back already.
    if (runner_->running()) session_->setDataConsumer(runner_);
}

void MainWindow::transferFinished(int result, const QByteArray& trailing) {
    // After a failed or cancelled transfer the host may still be streaming the protocol's data
    // (a sender's pipeline holds megabytes): that noise is dropped until the window is closed,
    // instead of being shown, or taken for control sequences, by the terminal.
    dropAfterTransfer_ = result != 0 && session_->online();
    if (dropAfterTransfer_) {
        droppedAfterTransfer_ = quint64(trailing.size());
        if (transfer_ && runner_) transfer_->show(runner_->fields());
        QApplication::beep();
        return;
    }
    if (session_->dataConsumer() == runner_) session_->setDataConsumer(nullptr);
    if (!trailing.isEmpty())
        session_->giveBackToTerminal(std::span(
            reinterpret_cast<const uint8_t*>(trailing.constData()), size_t(trailing.size())));
    if (transfer_ && runner_) transfer_->show(runner_->fields());
    QApplication::beep();
    // A lost connection ends the session as when the host closes it.
    if (result == kLostConnection && session_->online())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (session_->online()) session_->dropConnection();
            },
            Qt::QueuedConnection);
}

void MainWindow::closeTransfer() {
    if (runner_) {
        runner_->close();  // the closing bytes the protocol owes
        if (session_->dataConsumer() == runner_) session_->setDataConsumer(nullptr);
        runner_->deleteLater();
        runner_ = nullptr;
    }
    if (transfer_) transfer_->deleteLater();
    transfer_ = nullptr;
    dropAfterTransfer_ = false;
    setTransferCommandsEnabled(true);
}

void MainWindow::showEmptySend(const QString& path) {
    session::TransferFields f;
    f.title = "Sending";
    f.protocol = QString::fromLatin1(
        xfer::protocolDisplayName(xfer::protocolFromNumber(working_.transfer_protocol)
                                      .value_or(xfer::TransferProtocol::Ascii)));
    f.fileName = QFileInfo(path).fileName();
    f.fileSize = "0";
    f.byteCount = "0";
    f.status = "Done";
    f.error = "Successful";
    f.totalErrors = "0";
    f.percentText = "?";
    f.ended = true;
    transfer_ = new TransferWindow(this);
    connect(transfer_, &TransferWindow::closeRequested, this, &MainWindow::closeTransfer);
    setTransferCommandsEnabled(false);
    transfer_->show(f);
    transfer_->show();
    QApplication::beep();
}

void MainWindow::setTransferCommandsEnabled(bool enabled) {
    const bool online = session_->online();
    for (int id : {int(cmd::Receive), int(cmd::Send), int(cmd::Protocol), int(cmd::Transmit)}) {
        menu_->action(id)->setEnabled(enabled && online);
        if (QAction* button = toolbar_->action(id)) button->setEnabled(enabled);
    }
    menu_->action(cmd::TelnetCommand)->setEnabled(enabled && online && !session_->rloginSession());
    // Keys typed during a transfer would land in the protocol's stream.
    view_->setEnabled(enabled);
    if (enabled) view_->setFocus();
}

bool MainWindow::mayQuitDuringTransfer() {
    if (!runner_ || !runner_->running()) return true;
    const auto answer =
        showMessage(this, {.text = "A file transfer is in progress. Cancel it and quit?",
                           .caption = "Message",
                           .icon = QMessageBox::Question,
                           .buttons = QMessageBox::Yes | QMessageBox::No});
    if (answer != QMessageBox::Yes) return false;
    runner_->cancel();
    closeTransfer();
    return true;
}

}  // namespace orv::gui
