#pragma once
// " About Orvanta" (dialog resource "ABOUTTELNET"): name, version, a line on what it is, and the
// machine's total memory.

#include <QDialog>
#include <cstdint>

namespace orv::gui {

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // "%d bytes total memory" with the machine's physical memory (64-bit, so large machines
    // are not shown as negative numbers).
    static QString memoryText(uint64_t bytes);
    static uint64_t totalMemory();
};

}  // namespace orv::gui
