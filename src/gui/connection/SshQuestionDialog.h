#pragma once
// The questions of an SSH connection: whether to trust a host key seen for the first time (its
// type and SHA256 fingerprint shown; accepting remembers it in known_hosts), or a secret (a key's
// passphrase, the password, a keyboard-interactive prompt). The typed secret is cleared from the
// field once it is handed on.

#include <QDialog>

#include "session/SshQuestion.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orv::gui {

class SshQuestionDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SshQuestionDialog(const session::SshQuestion& question, QWidget* parent = nullptr);

    const session::SshQuestion& question() const { return question_; }
    QLabel* text() const { return text_; }
    QLineEdit* field() const { return field_; }  // null for a host key
    QPushButton* okButton() const { return ok_; }

  signals:
    void answered(const QString& answer);
    void cancelled();

  public slots:
    void accept() override;
    void reject() override;

  private:
    session::SshQuestion question_;
    QLabel* text_;
    QLineEdit* field_ = nullptr;
    QPushButton* ok_;
};

}  // namespace orv::gui
