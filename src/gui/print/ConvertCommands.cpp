#include "gui/print/ConvertCommands.h"

#include "gui/transfer/BatchListDialog.h"
#include "gui/widgets/MessageBox.h"
#include "output/TextConversion.h"
#include "session/PrintMessages.h"

namespace orv::gui {

bool convertBatch(QWidget* owner, const QStringList& files, output::LineEnds direction) {
    if (files.isEmpty()) {
        showMessage(owner,
                    {.text = session::kConversionCancelled, .caption = "Message", .beep = true});
        return false;
    }
    QString detail;
    bool done = true;
    for (const QString& file : files) {
        const auto outcome = output::convertFile(file.toStdString(), direction);
        if (outcome.result == output::ConversionResult::Done) continue;
        if (outcome.result == output::ConversionResult::WrongType)
            showMessage(owner, {.text = session::kWrongType, .caption = "Message"});
        else
            detail = QString::fromStdString(outcome.detail);
        done = false;
        break;
    }
    QString text = done ? session::kConversionComplete : session::kTranslationError;
    if (!detail.isEmpty()) text += "\n" + detail;
    showMessage(owner, {.text = text, .caption = "Message", .beep = true});
    return done;
}

void runConversion(QWidget* owner, output::LineEnds direction) {
    // The files come from the batch list, as for a batch upload.
    BatchListDialog list(owner);
    const QStringList files = list.exec() == QDialog::Accepted ? list.files() : QStringList();
    convertBatch(owner, files, direction);
}

}  // namespace orv::gui
