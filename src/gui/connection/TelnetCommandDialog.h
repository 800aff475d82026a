#pragma once
// "Send telnet command" (dialog resource "TELNETCOMMAND"): one of fifteen Telnet commands (EOF 236
// … Sub-negotiation 250), sent as IAC and the command byte.

#include <QDialog>

class QComboBox;

namespace orv::session {
class Session;
}

namespace orv::gui {

class TelnetCommandDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TelnetCommandDialog(session::Session& session, QWidget* parent = nullptr);

    QComboBox* list() const { return list_; }
    // Sends IAC and 236 + the selected index, and closes the dialog.
    void send();

    static constexpr int kFirstCode = 236;

  private:
    session::Session& session_;
    QComboBox* list_;
};

}  // namespace orv::gui
