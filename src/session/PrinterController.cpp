/*
 * Spools printer-controller output into a private temporary file. beginPrinterController opens the
 * file and starts a PrinterControllerSpool over it, and each host byte then goes through
 * printerControllerByte until the spool reports the terminator. endPrinterController closes the
 * file and parks it in finished_, keyed by its path, until finishJob drops it. Parking the File
 * keeps the QTemporaryFile alive, so the path handed out with captureReady stays valid.
 */
#include "session/PrinterController.h"

#include <QDir>
#include <QTemporaryFile>

namespace orv::session {

// The spool: a temporary file only this user can read, removed with the object.
class PrinterController::File : public print::SpoolFile {
  public:
    File() : file_(QDir::tempPath() + "/orvanta-print-XXXXXX.txt") {}
    bool open() { return file_.open(); }
    QString path() const { return file_.fileName(); }
    QString error() const { return file_.errorString(); }
    bool append(std::span<const uint8_t> bytes) override {
        const auto size = static_cast<qint64>(bytes.size());
        return file_.write(reinterpret_cast<const char*>(bytes.data()), size) == size &&
               file_.flush();
    }
    // Cuts the file back and moves the write position to the cut, so the next append continues
    // there.
    bool truncate(uint64_t size) override {
        return file_.resize(static_cast<qint64>(size)) && file_.seek(static_cast<qint64>(size));
    }
    void close() { file_.close(); }

  private:
    QTemporaryFile file_;
};

PrinterController::PrinterController(QObject* parent) : QObject(parent) {}

PrinterController::~PrinterController() = default;

void PrinterController::beginPrinterController() {
    // A begin while already capturing keeps the spool that is open.
    if (file_) return;
    auto file = std::make_unique<File>();
    if (!file->open()) {
        // Without a spool the text is shown as usual.
        emit captureFailed(file->error());
        return;
    }
    file_ = std::move(file);
    spool_ = std::make_unique<print::PrinterControllerSpool>(*file_);
    spool_->begin();
}

bool PrinterController::printerControllerByte(uint8_t b) {
    if (!spool_) return false;
    // A true result means the terminator was seen. The mode ends here, and false reports that the
    // controller is off.
    if (spool_->byte(b)) {
        endPrinterController();
        return false;
    }
    return true;
}

void PrinterController::resetTerminator() {
    if (spool_) spool_->resetTerminator();
}

void PrinterController::endPrinterController() {
    if (!file_) return;
    // end() says whether the whole capture reached the file. A partial spool is reported with
    // captureFailed, and its temporary file is deleted when `file` goes out of scope.
    const bool whole = spool_->end();
    spool_.reset();
    std::unique_ptr<File> file = std::move(file_);
    file->close();
    if (!whole) {
        emit captureFailed(file->error());
        return;
    }
    const QString path = file->path();
    finished_[path] = std::move(file);
    // Printed from the event loop: the terminal is in the middle of a receive batch here.
    QMetaObject::invokeMethod(
        this, [this, path] { emit captureReady(path); }, Qt::QueuedConnection);
}

void PrinterController::finishJob(const QString& spoolPath) { finished_.erase(spoolPath); }

}  // namespace orv::session
