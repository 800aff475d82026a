#pragma once
// "Kermit options" (dialog resource "KERMITOPTION"): the packet size and eight-bit prefixing of
// an entry. OK stores them only when the size is from 65 to 9024.

#include <QDialog>

#include "book/SessionEntry.h"

class QCheckBox;
class QLineEdit;

namespace orv::gui {

inline constexpr const char* kKermitSizeMessage = "Invalid size for kermit buffer";

class KermitOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 480;
    static constexpr int kMinPacket = 65;
    static constexpr int kMaxPacket = 9024;

    explicit KermitOptionsDialog(book::SessionEntry& entry, QWidget* parent = nullptr);

    QLineEdit* packetSize() const { return size_; }
    QCheckBox* eightBitPrefix() const { return prefix_; }

  public slots:
    void accept() override;

  private:
    book::SessionEntry& entry_;
    QLineEdit* size_;
    QCheckBox* prefix_;
};

}  // namespace orv::gui
