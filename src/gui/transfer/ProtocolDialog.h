#pragma once
// "Protocol Preference" (dialog resource "PROTODLG"): the entry's transfer protocol, error limit,
// backup and Telnet binary switches, with the options dialog of the selected protocol and the
// default folders. Works on pending copies; OK stores them after its check. A Binary switch changed
// while connected is asked of the host at once (DO or DONT BINARY).

#include <QByteArray>
#include <QDialog>
#include <functional>

#include "book/SessionEntry.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv::gui {

inline constexpr const char* kMaxErrorsMessage = "Invalid value for maximum errors";

struct ProtocolDialogLinks {
    std::function<bool()> connected;                    // a session is online
    std::function<void(const QByteArray&)> sendTelnet;  // IAC DO/DONT BINARY to the host
    std::function<void()> openDefaultDirectory;         // "Def. Dir.."
};

class ProtocolDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 150;
    // The protocols offered; their list positions are their numbers.
    static const QStringList& protocolNames();
    // The Binary warning, four lines.
    static QString binaryWarning();

    ProtocolDialog(book::SessionEntry& entry, ProtocolDialogLinks links, QWidget* parent = nullptr);

    QListWidget* protocols() const { return list_; }
    QLineEdit* maxErrors() const { return errors_; }
    QCheckBox* keepBackup() const { return backup_; }
    QCheckBox* binary() const { return binary_; }
    QPushButton* optionsButton() const { return options_; }
    QPushButton* defaultDirButton() const { return defDir_; }
    // The protocol the list has made current (the entry's until the user picks one).
    int pendingProtocol() const { return protocol_; }

  public slots:
    void accept() override;

  private:
    void selected(int row);
    void openOptions();

    book::SessionEntry& entry_;
    ProtocolDialogLinks links_;
    int protocol_;
    QListWidget* list_;
    QLineEdit* errors_;
    QCheckBox* backup_;
    QCheckBox* binary_;
    QPushButton* defDir_;
    QPushButton* options_;
};

}  // namespace orv::gui
