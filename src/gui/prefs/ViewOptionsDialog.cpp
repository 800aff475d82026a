/*
 * Shows the six view flags as check boxes set from the options passed in, and reads them back into
 * a fresh ViewOptions through chosen; the dialog writes nothing itself, so storing the result is
 * left to the caller.
 */
#include "gui/prefs/ViewOptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::gui {

ViewOptionsDialog::ViewOptionsDialog(const ViewOptions& v, QWidget* parent) : QDialog(parent) {
    setObjectName("VIEW");
    setWindowTitle("View options");
    auto* layout = new QVBoxLayout(this);
    // Row i becomes box i with object name 101+i, so ids 101..106 stand for discBox, toolbar,
    // bookBox, statusbar, warnClose and altMeta in that order.
    const struct {
        const char* text;
        bool value;
    } rows[] = {{"Show disconnect box upon loss of connection", v.discBox},
                {"Show toolbar", v.toolbar},
                {"Show phonebook at startup", v.bookBox},
                {"Show statusbar", v.statusbar},
                {"When online, warn before exiting", v.warnClose},
                {"Alt key sends ESC (Meta) for the host", v.altMeta}};
    for (int i = 0; i < 6; ++i) {
        boxes_[i] = new QCheckBox(rows[i].text, this);
        boxes_[i]->setObjectName(QString::number(101 + i));
        boxes_[i]->setChecked(rows[i].value);
        layout->addWidget(boxes_[i]);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The indexes follow the rows table in the constructor; reordering one without the other would
// swap flags.
ViewOptions ViewOptionsDialog::chosen() const {
    ViewOptions v;
    v.discBox = boxes_[0]->isChecked();
    v.toolbar = boxes_[1]->isChecked();
    v.bookBox = boxes_[2]->isChecked();
    v.statusbar = boxes_[3]->isChecked();
    v.warnClose = boxes_[4]->isChecked();
    v.altMeta = boxes_[5]->isChecked();
    return v;
}

QCheckBox* ViewOptionsDialog::box(int id) const {
    // Ids outside 101..106 give null; for example, 104 gives boxes_[3], the status bar box.
    return id >= 101 && id <= 106 ? boxes_[id - 101] : nullptr;
}

}  // namespace orv::gui
