/*
 * Runs the entry editor over the context's working entry. The name and address go into the entry
 * as they are typed; the port, protocol, users, identity, firewall flag and serial settings stay
 * in widgets until OK. The protocol combo decides which rows and buttons are usable and which user
 * the one shared user field holds. OK checks the serial settings and the entry, copies the widgets
 * into the entry and saves it to the working file. Cancel restores what keep_ held and saves again
 * when saveOnCancel says so.
 */
#include "gui/book/EntryEditorDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/book/FirewallDialog.h"
#include "gui/book/SerialRows.h"
#include "gui/widgets/ShowFileDialog.h"
#include "gui/window/Help.h"
#include "gui/window/MainWindow.h"

namespace orv::gui {

namespace {
// Reads the view's bytes as UTF-8 by explicit length, so the view need not end in a null.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

EntryEditorDialog::EntryEditorDialog(const BookContext& context, bool newEntry, QWidget* parent)
    : QDialog(parent), context_(context), newEntry_(newEntry), keep_(*context.working) {
    setWindowTitle("Telnet/Rlogin Setting");
    book::SessionEntry& e = *context_.working;

    name_ = new QLineEdit(text(book::textOf(e.entry_name)), this);
    name_->setMaxLength(63);
    name_->setEnabled(newEntry_);
    address_ = new QLineEdit(text(book::textOf(e.host_address)), this);
    address_->setMaxLength(79);
    // A port of zero or less shows as an empty field.
    port_ = new QLineEdit(e.port > 0 ? QString::number(e.port) : QString(), this);
    // Both users are loaded here, and the field shows one at a time. user_ starts empty until the
    // showUserFor call at the end of the constructor fills it.
    rloginUser_ = text(book::textOf(e.rlogin_user));
    sshUser_ = QString::fromStdString(e.ext.ssh.user);
    user_ = new QLineEdit(this);
    identity_ = new QLineEdit(QString::fromStdString(e.ext.ssh.identity), this);
    browse_ = new QPushButton("Browse..", this);
    browse_->setAutoDefault(false);
    firewall_ = new QCheckBox("Use Firewall", this);
    firewall_->setChecked(e.use_firewall != 0);
    protocol_ = new QComboBox(this);
    // In the order of book::Transport.
    protocol_->addItems({"Telnet", "Rlogin", "SSH", "Serial"});
    // This is set before the combo's signal is connected, so the protocol handler does not run
    // here; showUserFor and updateEnabling are called by hand at the end.
    protocol_->setCurrentIndex(static_cast<int>(book::transportOf(e)));

    serial_ = new SerialRows(this);
    serial_->load(e.ext.serial);

    auto* form = new QFormLayout;
    form_ = form;
    form->addRow("Name:", name_);
    form->addRow("Address:", address_);
    form->addRow("Port:", port_);
    form->addRow("Protocol", protocol_);
    // The serial rows form a single row, so updateEnabling can hide or show them as one.
    form->addRow(serial_);
    form->addRow("Username:", user_);
    auto* identityRow = new QHBoxLayout;
    identityRow->addWidget(identity_);
    identityRow->addWidget(browse_);
    form->addRow("Identity file:", identityRow);
    form->addRow(firewall_);

    term_ = new QPushButton("Term..", this);
    protocolButton_ = new QPushButton("Protocol..", this);
    firewallButton_ = new QPushButton("Firewall..", this);
    auto* subRow = new QHBoxLayout;
    // With auto-default off, none of these becomes the default button, so Enter still triggers OK.
    for (QPushButton* b : {term_, protocolButton_, firewallButton_}) {
        b->setAutoDefault(false);
        subRow->addWidget(b);
    }
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(subRow);
    layout->addWidget(buttons);

    // Name and address go into the working entry as they are typed.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
        book::setText(context_.working->entry_name, t.toStdString());
    });
    connect(address_, &QLineEdit::textEdited, this, [this](const QString& t) {
        book::setText(context_.working->host_address, t.toStdString());
    });
    connect(firewall_, &QCheckBox::toggled, this, &EntryEditorDialog::updateEnabling);
    connect(protocol_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A new SSH entry gets SSH's port in place of Telnet's.
        const QString port = port_->text().trimmed();
        // For example, switching to SSH with a blank port or 23 sets 22, while a port such as 2222
        // is kept.
        if (static_cast<book::Transport>(index) == book::Transport::Ssh &&
            (port.isEmpty() || port == "23"))
            port_->setText("22");
        // Saves the field into the previous protocol's user before the new one is shown.
        showUserFor(index);
        updateEnabling();
    });
    connect(browse_, &QPushButton::clicked, this, [this] {
        FileRequest request;
        request.owner = this;
        request.title = "Identity file";
        request.filters = {{"(*.*)", "*.*"}};
        request.mustExist = true;
        QString path;
        // Only a result of 1 counts as a chosen file; any other result leaves the field as it was.
        if (ShowFileDialog(request, &path) == 1) identity_->setText(path);
    });
    connect(term_, &QPushButton::clicked, this, [this] {
        if (context_.openTerminalPrefs) context_.openTerminalPrefs();
    });
    connect(protocolButton_, &QPushButton::clicked, this, [this] {
        if (context_.openProtocol) context_.openProtocol(this);
    });
    connect(firewallButton_, &QPushButton::clicked, this, [this] {
        // open() shows the sub-dialog window-modal without blocking, and WA_DeleteOnClose frees it
        // once it closes.
        auto* d = new FirewallDialog(context_, this);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->open();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &EntryEditorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EntryEditorDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::open(kHelpContext); });
    // userShown_ is still -1 here, so nothing is written back before the field gets the entry's
    // protocol user.
    showUserFor(protocol_->currentIndex());
    updateEnabling();
}

void EntryEditorDialog::showUserFor(int transport) {
    const int ssh = static_cast<int>(book::Transport::Ssh);
    // Telnet and Serial share the Rlogin slot, so text in a disabled field still lands in
    // rloginUser_.
    if (userShown_ == ssh)
        sshUser_ = user_->text();
    else if (userShown_ >= 0)
        rloginUser_ = user_->text();
    userShown_ = transport;
    // SSH users may be up to 255 characters; the Rlogin user is limited to 31.
    user_->setMaxLength(transport == ssh ? 255 : 31);
    user_->setText(transport == ssh ? sshUser_ : rloginUser_);
}

void EntryEditorDialog::updateEnabling() {
    const auto transport = static_cast<book::Transport>(protocol_->currentIndex());
    // The firewall login script belongs to the network protocols of the record.
    const bool network =
        transport == book::Transport::Telnet || transport == book::Transport::Rlogin;
    firewall_->setEnabled(network);
    // The Firewall.. button needs both a network protocol and a ticked box.
    firewallButton_->setEnabled(network && firewall_->isChecked());
    user_->setEnabled(transport == book::Transport::Rlogin || transport == book::Transport::Ssh);
    identity_->setEnabled(transport == book::Transport::Ssh);
    browse_->setEnabled(transport == book::Transport::Ssh);
    // A serial entry has a device and line settings in place of an address and a port.
    const bool serial = transport == book::Transport::Serial;
    // setRowVisible hides the row's label along with its field.
    form_->setRowVisible(address_, !serial);
    form_->setRowVisible(port_, !serial);
    form_->setRowVisible(serial_, serial);
}

void EntryEditorDialog::accept() {
    book::SessionEntry& e = *context_.working;
    session::BookMessage message;
    const auto transport = static_cast<book::Transport>(protocol_->currentIndex());
    // The serial rows are checked with the entry they would make; the working entry changes
    // only once they pass.
    book::SessionEntry checked = e;
    // Only a serial entry has its rows stored and checked. For other protocols, checked keeps the
    // entry's stored serial settings.
    if (transport == book::Transport::Serial) {
        checked.ext.transport = transport;
        // When store fails, a bad-speed message is shown and the working entry is still untouched.
        if (!serial_->store(checked.ext.serial)) {
            showBookMessage(this, session::BookMessage::badSpeed());
            return;
        }
    }
    if (session::ValidateEntry(checked, &message) != 0) {
        showBookMessage(this, message);
        return;
    }
    // For non-serial protocols this copies back the value the entry already had.
    e.ext.serial = checked.ext.serial;
    e.port = session::portFromText(port_->text());
    e.use_firewall = firewall_->isChecked() ? 1 : 0;
    // SSH and serial entries keep login_protocol within the record's values; the sidecar says
    // what they are.
    e.login_protocol = transport == book::Transport::Rlogin ? 1 : 0;
    if (transport == book::Transport::Ssh || transport == book::Transport::Serial)
        e.ext.transport = transport;
    else
        e.ext.transport.reset();
    showUserFor(protocol_->currentIndex());  // the field's text into its protocol's user
    book::setText(e.rlogin_user, rloginUser_.toStdString());
    // The SSH user and identity are trimmed, but the Rlogin user is stored as typed.
    e.ext.ssh.user = sshUser_.trimmed().toStdString();
    e.ext.ssh.identity = identity_->text().trimmed().toStdString();
    // This check runs after the fields are written, so on failure the entry already holds the new
    // values but nothing is saved.
    if (e.login_protocol == 1 && book::textOf(e.rlogin_user).empty()) {
        showBookMessage(this, session::BookMessage::noUserName());
        return;
    }
    if (session::SaveEditedEntry(context_.folder, e, *context_.workingFile, &message) != 0) {
        showBookMessage(this, message);
        return;
    }
    QDialog::accept();
}

void EntryEditorDialog::reject() {
    book::SessionEntry& e = *context_.working;
    // keep_ puts back what it recorded at construction.
    keep_.restore(e);
    session::BookMessage message;
    // A failed save only shows its message; the dialog closes either way.
    if (session::saveOnCancel(e, newEntry_) &&
        session::SaveEditedEntry(context_.folder, e, *context_.workingFile, &message) != 0)
        showBookMessage(this, message);
    QDialog::reject();
}

}  // namespace orv::gui
