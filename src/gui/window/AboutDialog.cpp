/*
 * Shows fixed lines for the name, the version and a description, plus the machine's physical
 * memory, computed from sysconf as page count times page size.
 */
#include "gui/window/AboutDialog.h"

#include <unistd.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::gui {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ABOUTTELNET");
    setWindowTitle(" About Orvanta");
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel("Orvanta", this);
    QFont f = name->font();
    f.setBold(true);
    f.setPointSize(14);
    name->setFont(f);
    layout->addWidget(name);
    layout->addWidget(new QLabel("Version 1.0", this));
    layout->addWidget(new QLabel("A Telnet/Rlogin Client Software", this));
    auto* memory = new QLabel(memoryText(totalMemory()), this);
    memory->setObjectName("120");
    layout->addWidget(memory);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString AboutDialog::memoryText(uint64_t bytes) {
    return QString("%1 bytes total memory").arg(bytes);
}

uint64_t AboutDialog::totalMemory() {
    // Example: 4194304 pages of 4096 bytes give 17179869184 bytes.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on error or when the value is unknown; in that case 0 is shown.
    if (pages <= 0 || pageSize <= 0) return 0;
    // Multiplied as 64-bit values, so the product cannot overflow a 32-bit long.
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

}  // namespace orv::gui
