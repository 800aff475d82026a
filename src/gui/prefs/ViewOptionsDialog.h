#pragma once
// "View options" (dialog resource "VIEW"): five check boxes for the view options in use, and a
// sixth for Alt as Meta.

#include <QDialog>

#include "gui/prefs/ViewOptions.h"

class QCheckBox;

namespace orv::gui {

class ViewOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ViewOptionsDialog(const ViewOptions& inUse, QWidget* parent = nullptr);

    ViewOptions chosen() const;
    // The check box of control id 101..106, or nullptr.
    QCheckBox* box(int id) const;

  private:
    QCheckBox* boxes_[6];
};

}  // namespace orv::gui
