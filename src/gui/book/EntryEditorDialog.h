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
    // Rlogin's remote user, or SSH's user (the local user when empty), as the protocol says.
    QLineEdit* userName() const { return user_; }
    // SSH: the identity file (empty: the agent and the default keys).
    QLineEdit* identity() const { return identity_; }
    QPushButton* identityBrowse() const { return browse_; }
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
    // The user field shows the user of the chosen protocol (SSH keeps its own).
    void showUserFor(int transport);

    BookContext context_;
    bool newEntry_;
    session::EditorKeep keep_;
    QLineEdit* name_;
    QLineEdit* address_;
    QLineEdit* port_;
    QLineEdit* user_;
    QLineEdit* identity_;
    QPushButton* browse_;
    QString rloginUser_, sshUser_;
    int userShown_ = -1;  // the transport whose user the field shows
    QCheckBox* firewall_;
    QComboBox* protocol_;
    QPushButton* term_;
    QPushButton* protocolButton_;
    QPushButton* firewallButton_;
    SerialRows* serial_;
    QFormLayout* form_;
};

}  // namespace orv::gui
