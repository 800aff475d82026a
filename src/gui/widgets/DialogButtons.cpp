/*
 * Appends a button box to the caller's layout with OK, Cancel and Help, each with a numeric object
 * name. They are wired to the dialog's accept(), reject() and the help page of the given context,
 * and the box is returned for further changes.
 */
#include "gui/widgets/DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "gui/window/Help.h"

namespace orv::gui {

QDialogButtonBox* addOkCancelHelp(QDialog* dialog, QBoxLayout* layout, int helpContext) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("400");
    ok->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("300");
    buttons->addButton("Help", QDialogButtonBox::HelpRole)->setObjectName("998");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog,
                     [helpContext] { Help::open(helpContext); });
    layout->addWidget(buttons);
    return buttons;
}

}  // namespace orv::gui
