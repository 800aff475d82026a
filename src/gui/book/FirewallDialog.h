#pragma once
// "Firewall Setting" (dialog resource "firewall"): the program-wide firewall host (address and port
// in the settings), and the firewall login script pxtel.txt of the data folder: "Edit Script" opens
// it in the user's editor, "Check Syntax" runs the script checker and shows its verdict.

#include <QDialog>

#include "gui/book/BookContext.h"

class QLineEdit;
class QPushButton;

namespace orv::gui {

class FirewallDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 540;

    FirewallDialog(const BookContext& context, QWidget* parent = nullptr);

    QLineEdit* address() const { return address_; }
    QLineEdit* port() const { return port_; }
    QPushButton* editScriptButton() const { return editScript_; }
    QPushButton* checkSyntaxButton() const { return checkSyntax_; }

    // Opens `file` in $VISUAL or $EDITOR (started directly, never through a shell, without
    // waiting), else in the desktop's application for it. False when nothing could be started.
    static bool openInEditor(const QString& file);

  public slots:
    void accept() override;

  private:
    void checkSyntax();

    BookContext context_;
    QLineEdit* address_;
    QLineEdit* port_;
    QPushButton* editScript_;
    QPushButton* checkSyntax_;
};

}  // namespace orv::gui
