// The questions of an SSH connection in the window: one dialog at a time, answered through the
// session.
#include "gui/connection/SshQuestionDialog.h"
#include "gui/window/MainWindow.h"
#include "session/Session.h"

namespace orv::gui {

void MainWindow::onSshQuestion(const session::SshQuestion& question) {
    if (sshQuestion_) {
        sshQuestion_->blockSignals(true);
        sshQuestion_->close();
    }
    sshQuestion_ = new SshQuestionDialog(question, this);
    sshQuestion_->setAttribute(Qt::WA_DeleteOnClose);
    connect(sshQuestion_, &SshQuestionDialog::answered, session_.get(),
            &session::Session::answerSsh);
    connect(sshQuestion_, &SshQuestionDialog::cancelled, session_.get(),
            &session::Session::cancelSsh);
    // The connection's progress window steps aside while the user answers, and comes back if
    // the connection still has work to do.
    if (progress_) progress_->hide();
    connect(sshQuestion_, &QObject::destroyed, this, [this] {
        if (progress_ && session_->connecting()) progress_->show();
    });
    sshQuestion_->open();
}

}  // namespace orv::gui
