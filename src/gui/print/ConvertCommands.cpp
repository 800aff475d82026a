/*
 * Converts the line ends of a list of files, one after another. convertOne tries each file in a
 * single slice and, if it is not finished, runs a local event loop in which a zero-interval timer
 * calls step slice by slice while a progress dialog shows the percentage; the dialog's cancelled
 * signal cancels the conversion and ends the loop. convertBatch turns each outcome into messages
 * and stops at the first file that is not Done, and runConversion takes the list from the batch
 * list dialog.
 */
#include "gui/print/ConvertCommands.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "gui/print/ConvertProgressDialog.h"
#include "gui/transfer/BatchListDialog.h"
#include "gui/widgets/MessageBox.h"
#include "output/FileConversion.h"
#include "session/PrintMessages.h"

namespace orv::gui {

namespace {

int percentOf(const output::FileConversion& c) {
    // An empty source reports 0% instead of dividing by zero.
    if (c.sourceSize() == 0) return 0;
    // Clamped to 100; for example, 300000 of 1000000 bytes done gives 30.
    return static_cast<int>(std::min<quint64>(100, c.done() * 100 / c.sourceSize()));
}

// Converts one file; one that does not finish in its first slice goes on from the event loop
// behind the progress window until it ends or is cancelled.
output::ConversionOutcome convertOne(QWidget* owner, const QString& file,
                                     output::LineEnds direction) {
    output::FileConversion conversion(file.toStdString(), direction);
    // A file that finishes in its first slice returns before any window is made.
    if (conversion.step(kConversionSlice)) return conversion.outcome();

    ConvertProgressDialog progress(owner, QFileInfo(file).fileName());
    progress.setPercent(percentOf(conversion));
    QEventLoop loop;
    QTimer slices;
    // Interval 0 fires whenever the loop is idle, so painting and host input are handled between
    // slices.
    slices.setInterval(0);
    QObject::connect(&slices, &QTimer::timeout, &loop, [&] {
        if (conversion.step(kConversionSlice))
            loop.quit();
        else
            progress.setPercent(percentOf(conversion));
    });
    // Both handlers run on this loop, so Cancel takes effect only between slices.
    QObject::connect(&progress, &ConvertProgressDialog::cancelled, &loop, [&] {
        conversion.cancel();
        loop.quit();
    });
    progress.show();
    slices.start();
    loop.exec();
    // Stopped so that no further slice runs once the loop has quit.
    slices.stop();
    return conversion.outcome();
}

}  // namespace

bool convertBatch(QWidget* owner, const QStringList& files, output::LineEnds direction) {
    const MessageRequest cancelled{
        .text = session::kConversionCancelled, .caption = "Message", .beep = true};
    // An empty list, including the one a cancelled batch list gives, is reported like a cancelled
    // conversion.
    if (files.isEmpty()) {
        showMessage(owner, cancelled);
        return false;
    }
    QString detail;
    bool done = true;
    for (const QString& file : files) {
        const auto outcome = convertOne(owner, file, direction);
        if (outcome.result == output::ConversionResult::Done) continue;
        // Cancel ends the batch at once with the cancelled message and no summary.
        if (outcome.result == output::ConversionResult::Cancelled) {
            showMessage(owner, cancelled);
            return false;
        }
        // A wrong file type gets its own message before the summary; any other failure adds its
        // detail text under the summary.
        if (outcome.result == output::ConversionResult::WrongType)
            showMessage(owner, {.text = session::kWrongType, .caption = "Message"});
        else
            detail = QString::fromStdString(outcome.detail);
        done = false;
        break;
    }
    // After a failure the summary is the translation error; for example, if the second of three
    // files fails, the third is never converted.
    QString text = done ? session::kConversionComplete : session::kTranslationError;
    if (!detail.isEmpty()) text += "\n" + detail;
    showMessage(owner, {.text = text, .caption = "Message", .beep = true});
    return done;
}

void runConversion(QWidget* owner, output::LineEnds direction) {
    // The files come from the batch list, as for a batch upload.
    BatchListDialog list(owner);
    // A cancelled batch list gives an empty list, which convertBatch reports as cancelled.
    const QStringList files = list.exec() == QDialog::Accepted ? list.files() : QStringList();
    convertBatch(owner, files, direction);
}

}  // namespace orv::gui
