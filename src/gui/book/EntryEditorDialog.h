#pragma once
// "Telnet/Rlogin Setting" (dialog resource "INTERNETDIALOG"): the entry editor. It edits the
// working entry in place (name and address as they are typed) and opens the terminal, protocol and
// firewall sub-dialogs on the same entry. OK checks and saves the entry; Cancel puts back the name,
// address and port it opened with and, for an existing entry, saves it so that what the sub-dialogs
// changed stays stored.

#include <QDialog>

#include "gui/book/BookContext.h"
#include "session/Telnetbook.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace orv::gui {

class SerialRows;

class EntryEditorDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 510;

    // `newEntry`: the name may be typed (it can't be changed for an existing entry).
    EntryEditorDialog(const BookContext& context, bool newEntry, QWidget* parent = nullptr);

    QLineEdit* name() const { return name_; }
    QLineEdit* address() const { return address_; }
    QLineEdit* port() const { return port_; }
    QLineEdit* userName() const { return user_; }
    QCheckBox* useFirewall() const { return firewall_; }
    QComboBox* protocol() const { return protocol_; }
    SerialRows* serialRows() const { return serial_; }
    QPushButton* termButton() const { return term_; }
    QPushButton* protocolButton() const { return protocolButton_; }
    QPushButton* firewallButton() const { return firewallButton_; }

  public slots:
    void accept() override;
    void reject() override;

  private:
    void updateEnabling();

    BookContext context_;
    bool newEntry_;
    session::EditorKeep keep_;
    QLineEdit* name_;
    QLineEdit* address_;
    QLineEdit* port_;
    QLineEdit* user_;
    QCheckBox* firewall_;
    QComboBox* protocol_;
    QPushButton* term_;
    QPushButton* protocolButton_;
    QPushButton* firewallButton_;
    SerialRows* serial_;
    QFormLayout* form_;
};

}  // namespace orv::gui
