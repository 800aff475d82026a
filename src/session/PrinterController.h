#pragma once
// Printer-controller mode for the session: with transparent printing enabled, the host's text
// between ESC [ 5 i and ESC [ 4 i is spooled to a private temporary file (never the current
// folder) instead of the screen. When the mode ends, captureReady() hands the file to whoever
// prints it, from the event loop rather than from inside the receive path; finishJob() removes it.

#include <QObject>
#include <QString>
#include <map>
#include <memory>

#include "print/PrinterControllerSpool.h"
#include "term/Hooks.h"

class QTemporaryFile;

namespace orv::session {

class PrinterController : public QObject, public term::PrinterHook {
    Q_OBJECT
  public:
    explicit PrinterController(QObject* parent = nullptr);
    ~PrinterController() override;

    void setTransparentPrintEnabled(bool on) { enabled_ = on; }

    bool transparentPrintEnabled() const override { return enabled_; }
    bool controllerOn() const override { return file_ != nullptr; }
    void beginPrinterController() override;
    void endPrinterController() override;
    bool printerControllerByte(uint8_t b) override;
    void resetTerminator() override;

    // The job of a captured spool file is over: the file goes.
    void finishJob(const QString& spoolPath);
    // Spool files captured and not yet finished.
    std::size_t pendingJobs() const { return finished_.size(); }

  signals:
    void captureReady(const QString& spoolPath);
    // The spool could not be created or written: nothing is printed.
    void captureFailed(const QString& reason);

  private:
    class File;
    bool enabled_ = false;
    std::unique_ptr<File> file_;
    std::unique_ptr<print::PrinterControllerSpool> spool_;
    std::map<QString, std::unique_ptr<File>> finished_;
};

}  // namespace orv::session
