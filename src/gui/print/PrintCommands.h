#pragma once
// The printing commands of the main window: Print Setup, Print Buffer, Copy Printer, Print
// Logfile and the jobs of printer-controller mode. Each job opens the chosen printer (the system's
// default until Print Setup), shows the "Print" window with Cancel while the pages are drawn, and
// reports a failure or a cancel in a message box. While a job runs, socket reads wait, so data
// the host sends meanwhile is shown after the job.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "session/PrinterChoice.h"
#include "session/PrinterController.h"
#include "session/TextPrinter.h"

class QWidget;

namespace orv::session {
class Session;
}

namespace orv::gui {

class PrintProgressDialog;

class PrintCommands : public QObject {
    Q_OBJECT
  public:
    PrintCommands(QWidget* window, session::Session& session);
    ~PrintCommands() override;

    void printSetup();
    void printBuffer();
    void copyPrinter();
    void printLogfile();
    // Prints a chosen file as "Logfile".
    void printFile(const QString& path);
    void setTransparentPrint(bool on) { controller_.setTransparentPrintEnabled(on); }

    session::PrinterController& controller() { return controller_; }
    const session::PrinterChoice& choice() const { return choice_; }
    void setChoice(const session::PrinterChoice& choice) { choice_ = choice; }
    bool busy() const { return busy_; }
    // The window of the running job (tests press its Cancel).
    PrintProgressDialog* progressDialog() const { return progress_; }

  signals:
    void jobFinished(session::TextPrinter::Result result);

  private:
    using Job = std::function<session::TextPrinter::Result(session::TextPrinter&)>;
    void run(const Job& job);
    void printSpool(const QString& path);
    void fail(const QString& text);

    QWidget* window_;
    session::Session& session_;
    session::PrinterController controller_;
    session::PrinterChoice choice_;
    PrintProgressDialog* progress_ = nullptr;
    bool busy_ = false;
    QStringList waitingSpools_;  // captures that ended while another job ran
};

}  // namespace orv::gui
