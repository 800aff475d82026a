/*
 * Builds one dialog per SSH question: a title and text chosen by the question's kind, an optional
 * bold note and, for every kind except a host key, a line edit for the answer. OK or Accept emits
 * answered with the field text, or an empty string for a host key. Cancel, Escape or the close box
 * emit cancelled, and both paths clear the field first.
 */
#include "gui/connection/SshQuestionDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::gui {

namespace {

QString titleFor(const session::SshQuestion& q) {
    using Kind = session::SshQuestion::Kind;
    switch (q.kind) {
        case Kind::HostKey:
            return "Unknown SSH host key";
        case Kind::Passphrase:
            return "SSH key passphrase";
        case Kind::Password:
            return "SSH password";
        case Kind::Prompt:
            // A prompt without a title of its own falls back to "SSH login".
            return q.title.isEmpty() ? QString("SSH login") : q.title;
    }
    return {};
}

}  // namespace

SshQuestionDialog::SshQuestionDialog(const session::SshQuestion& question, QWidget* parent)
    : QDialog(parent), question_(question) {
    using Kind = session::SshQuestion::Kind;
    setWindowTitle(titleFor(question));
    auto* layout = new QVBoxLayout(this);
    if (!question.note.isEmpty()) {
        auto* note = new QLabel(question.note, this);
        note->setObjectName("note");
        QFont bold = note->font();
        bold.setBold(true);
        note->setFont(bold);
        layout->addWidget(note);
    }
    QString text;
    if (question.kind == Kind::HostKey) {
        text = QString(
                   "The authenticity of host %1 can't be established.\n\n%2 key fingerprint "
                   "is\n%3\n\nAccept this key? It is remembered for this host, and a "
                   "different key will then be refused.")
                   .arg(question.host, question.keyType, question.fingerprint);
    } else {
        // The instruction, when present, is separated from the prompt by a blank line.
        if (!question.instruction.isEmpty()) text = question.instruction + "\n\n";
        text += question.prompt;
    }
    text_ = new QLabel(text, this);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text_);
    // The field stays null for a host key, which accept and reject check before touching it.
    if (question.kind != Kind::HostKey) {
        field_ = new QLineEdit(this);
        // Only a prompt that asks for echo shows its typed text; passphrases and passwords are
        // masked.
        field_->setEchoMode(question.kind == Kind::Prompt && question.echo ? QLineEdit::Normal
                                                                           : QLineEdit::Password);
        layout->addWidget(field_);
    }
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(question.kind == Kind::HostKey ? "Accept" : "OK",
                             QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    // A host key is accepted only on purpose: Return does not do it.
    ok_->setDefault(question.kind != Kind::HostKey);
    ok_->setAutoDefault(question.kind != Kind::HostKey);
    connect(buttons, &QDialogButtonBox::accepted, this, &SshQuestionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SshQuestionDialog::reject);
    layout->addWidget(buttons);
}

void SshQuestionDialog::accept() {
    QString answer = field_ ? field_->text() : QString();
    if (field_) field_->clear();
    emit answered(answer);
    // The local string is overwritten with zero characters once the signal has been emitted.
    answer.fill(QChar(0));
    QDialog::accept();
}

void SshQuestionDialog::reject() {
    if (field_) field_->clear();
    emit cancelled();
    QDialog::reject();
}

}  // namespace orv::gui
