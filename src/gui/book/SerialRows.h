#pragma once
// The serial line rows of the entry editor, shown for Serial entries: the device (the system's
// serial ports, or any path typed), the speed (the usual ones, or any number typed), data bits,
// parity, stop bits and flow control.

#include <QWidget>

#include "book/Transport.h"

class QComboBox;

namespace orv::gui {

class SerialRows : public QWidget {
    Q_OBJECT
  public:
    explicit SerialRows(QWidget* parent = nullptr);

    void load(const book::SerialSettings& settings);
    // The rows into `settings`; false (settings unchanged) when the speed is not a number.
    bool store(book::SerialSettings& settings) const;

    QComboBox* device() const { return device_; }
    QComboBox* speed() const { return speed_; }
    QComboBox* dataBits() const { return dataBits_; }
    QComboBox* parity() const { return parity_; }
    QComboBox* stopBits() const { return stopBits_; }
    QComboBox* flow() const { return flow_; }

  private:
    QComboBox* device_;
    QComboBox* speed_;
    QComboBox* dataBits_;
    QComboBox* parity_;
    QComboBox* stopBits_;
    QComboBox* flow_;
};

}  // namespace orv::gui
