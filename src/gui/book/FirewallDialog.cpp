/*
 * Runs the firewall dialog. It shows and writes the firewall host kept in the settings, starts an
 * editor on the login script pxtel.txt in the data folder, and checks that script's syntax. OK
 * writes the address and port through the settings. Only on success does it pass the re-read host
 * to the context's firewallChanged callback and close; a write error keeps the dialog open.
 */
#include "gui/book/FirewallDialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/widgets/MessageBox.h"
#include "gui/window/Help.h"
#include "script/ScriptChecker.h"
#include "session/Settings.h"

namespace orv::gui {

namespace {

// Shows the checker's messages as they come.
class MessageBoxSink : public script::ScriptMessageSink {
  public:
    explicit MessageBoxSink(QWidget* owner) : owner_(owner) {}
    // Each checker message becomes its own box through showMessage.
    void show(const script::ScriptMessage& m) override { showMessage(owner_, requestFor(m)); }

  private:
    QWidget* owner_;
};

QString scriptPath(const BookContext& c) {
    return QString::fromStdString((c.folder / "pxtel.txt").string());
}

}  // namespace

FirewallDialog::FirewallDialog(const BookContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setWindowTitle("Firewall Setting");
    address_ = new QLineEdit(this);
    address_->setMaxLength(255);
    port_ = new QLineEdit(this);
    // context_.settings must not be null, because both the constructor and accept dereference it.
    const session::FirewallHost host = session::readFirewallHost(*context_.settings);
    address_->setText(host.address);
    port_->setText(QString::number(host.port));

    auto* form = new QFormLayout;
    form->addRow("Address:", address_);
    form->addRow("Port:", port_);

    editScript_ = new QPushButton("Edit Script", this);
    checkSyntax_ = new QPushButton("Check Syntax", this);
    editScript_->setAutoDefault(false);
    checkSyntax_->setAutoDefault(false);
    auto* scriptRow = new QHBoxLayout;
    scriptRow->addWidget(editScript_);
    scriptRow->addWidget(checkSyntax_);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(scriptRow);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &FirewallDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FirewallDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::open(kHelpContext); });
    connect(editScript_, &QPushButton::clicked, this, [this] {
        if (!openInEditor(scriptPath(context_)) && context_.showStatus)
            context_.showStatus("No editor could be started for " + scriptPath(context_));
    });
    connect(checkSyntax_, &QPushButton::clicked, this, &FirewallDialog::checkSyntax);
}

bool FirewallDialog::openInEditor(const QString& file) {
    // VISUAL is tried before EDITOR. A variable that is unset or splits into nothing is skipped,
    // and one whose program fails to start falls through to the next. For example, EDITOR="code
    // --wait" starts code with --wait and the script path.
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const QStringList command = QProcess::splitCommand(qEnvironmentVariable(variable));
        if (command.isEmpty()) continue;
        if (QProcess::startDetached(command.first(), command.mid(1) << file)) return true;
    }
    // If no editor started, the desktop's handler for the file type is asked to open it.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void FirewallDialog::checkSyntax() {
    MessageBoxSink sink(this);
    // The script runs on the terminal of the entry being edited: its wait strings must fit a line.
    const int columns = context_.working ? book::entryColumns(*context_.working) : 80;
    script::CheckScript(context_.folder / "pxtel.txt", sink, columns);
}

void FirewallDialog::accept() {
    QString error;
    if (!session::writeFirewallHost(*context_.settings, address_->text(), port_->text(), &error)) {
        // Fields not named in the initializer keep their defaults.
        showMessage(this, {.text = error, .caption = "Error", .icon = QMessageBox::Critical});
        return;
    }
    if (context_.firewallChanged)
        context_.firewallChanged(session::readFirewallHost(*context_.settings));
    QDialog::accept();
}

}  // namespace orv::gui
