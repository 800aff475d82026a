/*
 * Runs the print commands of a window against one session. Each command builds a job that run
 * executes synchronously on a TextPrinter behind a progress dialog, polling its Cancel through
 * processEvents while host reading is held. For its lifetime the object registers its
 * PrinterController as the terminal's printer hook; captured spool files arrive through
 * captureReady and are printed in turn, waiting in a queue while a job runs. jobFinished reports
 * each result.
 */
#include "gui/print/PrintCommands.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

#include "gui/print/PrintProgressDialog.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShowFileDialog.h"
#include "print/ScreenPrintLines.h"
#include "session/PrintMessages.h"
#include "session/Session.h"

namespace orv::gui {

using session::TextPrinter;

PrintCommands::PrintCommands(QWidget* window, session::Session& session)
    : QObject(window), window_(window), session_(session), controller_(this) {
    // Unset again in the destructor, so the terminal holds no pointer to the destroyed controller.
    session_.terminal().setPrinterHook(&controller_);
    connect(&controller_, &session::PrinterController::captureReady, this,
            &PrintCommands::printSpool);
    // The controller's failure text is dropped; the generic failed-to-print message is shown
    // instead.
    connect(&controller_, &session::PrinterController::captureFailed, this,
            [this](const QString&) { fail(session::kFailedToPrint); });
}

PrintCommands::~PrintCommands() { session_.terminal().setPrinterHook(nullptr); }

void PrintCommands::fail(const QString& text) {
    showMessage(
        window_,
        {.text = text, .caption = "Message", .icon = QMessageBox::Information, .beep = true});
}

void PrintCommands::printSetup() {
    QString ignored;
    // Starts from the saved choice when that printer opens, otherwise from a default
    // high-resolution printer; the error text is not shown here.
    std::unique_ptr<QPrinter> printer = session::openPrinter(choice_, &ignored);
    if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), window_);
    dialog.setWindowTitle("Print Setup");
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    // Only an accepted dialog replaces the saved choice.
    if (dialog.exec() == QDialog::Accepted) choice_ = session::PrinterChoice::of(*printer);
}

void PrintCommands::printBuffer() {
    const auto lines =
        print::bufferLines(session_.terminal().screen(), book::entryCharset(session_.entry()));
    run([&](TextPrinter& p) { return p.printLines(session::kBufferDocument, lines); });
}

void PrintCommands::copyPrinter() {
    const auto lines =
        print::selectionLines(session_.terminal().screen(), book::entryCharset(session_.entry()));
    if (lines.empty()) return;  // no selection: nothing to print
    run([&](TextPrinter& p) { return p.printLines(session::kBufferDocument, lines); });
}

void PrintCommands::printLogfile() {
    QString path;
    if (!ShowFileDialog({.owner = window_,
                         .title = "Open File",
                         .filters = {{"(*.*)", "*.*"}},
                         .mustExist = true},
                        &path))
        return;
    printFile(path);
}

void PrintCommands::printFile(const QString& path) {
    run([&](TextPrinter& p) { return p.printFile(session::kLogfileDocument, path); });
}

void PrintCommands::printSpool(const QString& path) {
    // A spool captured during a job waits here, since run would return at once while busy_ is set.
    if (busy_) {
        waitingSpools_.append(path);
        return;
    }
    run([&](TextPrinter& p) { return p.printFile(session::kLogfileDocument, path); });
    // finishJob follows the print whatever its result.
    controller_.finishJob(path);
    if (!waitingSpools_.isEmpty()) {
        const QString next = waitingSpools_.takeFirst();
        // The next spool is posted to the event loop, so it starts from a fresh call instead of
        // nesting inside this one.
        QMetaObject::invokeMethod(
            this, [this, next] { printSpool(next); }, Qt::QueuedConnection);
    }
}

void PrintCommands::run(const Job& job) {
    // A second command during a job, reachable because processEvents runs inside it, is ignored.
    if (busy_) return;
    QString why;
    std::unique_ptr<QPrinter> printer = session::openPrinter(choice_, &why);
    if (!printer) {
        // When no printer is found, that reason is shown before the generic failure message.
        if (why == session::kNoPrinterFound)
            showMessage(window_, {.text = why, .caption = "Message"});
        showMessage(window_, {.text = session::kFailedToPrint, .caption = "Message"});
        emit jobFinished(TextPrinter::Result::Failed);
        return;
    }
    busy_ = true;
    // Nothing is read from the host during the job; its data is shown after it.
    session_.holdReading(true);
    auto* progress = new PrintProgressDialog(window_);
    progress_ = progress;
    progress->show();
    TextPrinter textPrinter(*printer);
    textPrinter.setFileCharset(book::entryCharset(session_.entry()));
    // The window, the Cancel button and the timers stay alive.
    textPrinter.setKeepGoing([progress] {
        QApplication::processEvents();
        return !progress->cancelled();
    });
    const TextPrinter::Result result = job(textPrinter);
    // progress_ is cleared before the delete, so nothing reaches the deleted dialog through it.
    progress_ = nullptr;
    delete progress;
    printer.reset();
    busy_ = false;
    if (result == TextPrinter::Result::Cancelled) fail(session::kUserCancelledPrinting);
    if (result == TextPrinter::Result::Failed) fail(session::kFailedToPrint);
    // Reading resumes only after the result messages, so host data held during the job is shown
    // afterwards.
    session_.holdReading(false);
    emit jobFinished(result);
}

}  // namespace orv::gui
