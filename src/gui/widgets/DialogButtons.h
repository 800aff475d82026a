#pragma once
// The button row most dialogs end with: OK (default), Cancel and Help, wired to accept(), reject()
// and the help page of the dialog's context number.

class QBoxLayout;
class QDialog;
class QDialogButtonBox;

namespace orv::gui {

QDialogButtonBox* addOkCancelHelp(QDialog* dialog, QBoxLayout* layout, int helpContext);

}  // namespace orv::gui
