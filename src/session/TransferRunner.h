#pragma once
// Runs one file transfer on a live session: while it runs it is the session's data consumer. It
// owns the engine of the chosen protocol, its timers, the files (kept open, writes batched) and
// the transfer window's fields; the window and the CLI only show those fields and pass on the
// user's cancel. When the transfer has ended, the bytes that followed it go back to the terminal.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "book/SessionEntry.h"
#include "session/TransferFields.h"
#include "session/TransferLink.h"
#include "xfer/TransferProtocol.h"

namespace orv::session {

struct TransferRequest {
    bool send = false;                     // false: receive
    xfer::TransferProtocol protocol{};     // the entry's transfer_protocol unless overridden
    QStringList files;                     // send: the paths, in order
    std::filesystem::path downloadFolder;  // receive: where named files go
    std::filesystem::path receivePath;     // receive without names (X/XMODEM-1K, ASCII)
    QByteArray firstBytes;                 // auto-start: the bytes the receiver sees first
};

class TransferRunner : public QObject, public HostDataConsumer {
    Q_OBJECT
  public:
    // The entry gives the transfer's options (max_errors, keep_backup, the protocol's options);
    // it must outlive the runner.
    TransferRunner(TransferLink& link, const book::SessionEntry& entry, TransferRequest request,
                   QObject* parent = nullptr);
    ~TransferRunner() override;

    // Starts the engine (sends the protocol's start bytes).
    void start();
    // The user's cancel while the transfer runs (the engine ends with -11 and says so).
    void cancel();
    // The window of an ended transfer closes: the closing bytes the protocol owes (ZMODEM's
    // CAN bytes after a send) go out.
    void close();
    bool running() const;
    int result() const;  // 0 or an error code, valid once finished() was emitted
    const TransferFields& fields() const;

    // The result of a protocol whose engine is not built yet: start() ends at once with it.
    static constexpr int kNotAvailable = -100;
    // How long the link may stay backlogged before the transfer ends as timed out (30 s).
    void setWriteTimeout(int ms);

    // The text of a result: "" for 0, the error texts of the engines (also for the X/YMODEM
    // senders' results 1, 2 and 3), "not available yet".
    static QString resultText(int result);
    // The running or last file: received files with their folder, sent files as given.
    QString currentFile() const;

    // HostDataConsumer
    void hostData(std::span<const uint8_t> data) override;
    void sendDrained() override;
    void connectionLost() override;
    bool answersEachPacket() const override;

  signals:
    // Any field changed (at most a few times a second for progress; at once for status changes).
    void fieldsChanged(const orv::session::TransferFields& fields);
    // One file of a batch has finished (for the CLI's line per file): its name and its size.
    void fileDone(const QString& name, quint64 bytes);
    // The engine ended; trailing = bytes received after the transfer, for the terminal. A
    // receiver of this signal takes the session's data back before returning; bytes that still
    // reach the runner later come through hostDataAfterEnd().
    void finished(int result, const QByteArray& trailing);
    void hostDataAfterEnd(const QByteArray& data);

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace orv::session
