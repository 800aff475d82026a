/*
 * Builds the serial rows as six combo boxes in a margin-free form and moves values between them
 * and a book::SerialSettings. load writes a settings value into the boxes, and store reads it back
 * after checking the speed. Data bits and stop bits carry their number as item data and are
 * matched by it. Parity and flow control are matched by item index, so those lists must keep the
 * enum order. The constructor ends with load of a default settings value, so the rows start from
 * its defaults.
 */
#include "gui/book/SerialRows.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QSerialPortInfo>

namespace orv::gui {

namespace {

// Speeds offered in the list; any other whole number from 1 to kMaxSpeed may be typed.
constexpr int kSpeeds[] = {300,     1200,    2400,    4800,    9600,   19200,
                           38400,   57600,   115200,  230400,  460800, 921600,
                           1000000, 1500000, 2000000, 3000000, 4000000};
constexpr int kMaxSpeed = 100'000'000;

// The system's serial ports, USB adapters first as they are the likeliest console.
QStringList systemPorts() {
    QStringList usb, other;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
        const QString path = p.systemLocation();
        (path.contains("USB") || path.contains("ACM") ? usb : other) << path;
    }
    // Each group is sorted on its own, so /dev/ttyS0, /dev/ttyUSB1 and /dev/ttyACM0 come out as
    // /dev/ttyACM0, /dev/ttyUSB1, /dev/ttyS0.
    usb.sort();
    other.sort();
    return usb + other;
}

// Picks the item whose data equals value; when no item has it, findData gives -1 and the box keeps
// its current item.
void selectData(QComboBox* box, int value) {
    const int i = box->findData(value);
    if (i >= 0) box->setCurrentIndex(i);
}

}  // namespace

SerialRows::SerialRows(QWidget* parent) : QWidget(parent) {
    device_ = new QComboBox(this);
    device_->setEditable(true);
    device_->addItems(systemPorts());
    device_->lineEdit()->setPlaceholderText("/dev/ttyUSB0");

    speed_ = new QComboBox(this);
    speed_->setEditable(true);
    for (int s : kSpeeds) speed_->addItem(QString::number(s));
    speed_->setValidator(new QIntValidator(1, kMaxSpeed, speed_));

    dataBits_ = new QComboBox(this);
    for (int bits = 5; bits <= 8; ++bits) dataBits_->addItem(QString::number(bits), bits);
    parity_ = new QComboBox(this);
    // In the order of book::Parity.
    for (const char* p : {"None", "Even", "Odd", "Mark", "Space"}) parity_->addItem(p);
    stopBits_ = new QComboBox(this);
    stopBits_->addItem("1", 1);
    stopBits_->addItem("2", 2);
    flow_ = new QComboBox(this);
    // In the order of book::FlowControl.
    flow_->addItems({"None", "RTS/CTS", "XON/XOFF"});

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow("Device:", device_);
    form->addRow("Speed:", speed_);
    form->addRow("Data bits:", dataBits_);
    form->addRow("Parity:", parity_);
    form->addRow("Stop bits:", stopBits_);
    form->addRow("Flow control:", flow_);
    load({});
}

void SerialRows::load(const book::SerialSettings& s) {
    device_->setCurrentText(QString::fromStdString(s.device));
    speed_->setCurrentText(QString::number(s.speed));
    selectData(dataBits_, s.dataBits);
    parity_->setCurrentIndex(static_cast<int>(s.parity));
    selectData(stopBits_, s.stopBits);
    flow_->setCurrentIndex(static_cast<int>(s.flow));
}

bool SerialRows::store(book::SerialSettings& s) const {
    bool ok = false;
    const int speed = speed_->currentText().trimmed().toInt(&ok);
    // Checked before any field is written, so a refused speed such as "abc" or 0 leaves the whole
    // settings value untouched.
    if (!ok || speed < 1 || speed > kMaxSpeed) return false;
    s.device = device_->currentText().trimmed().toStdString();
    s.speed = speed;
    s.dataBits = dataBits_->currentData().toInt();
    s.parity = static_cast<book::Parity>(parity_->currentIndex());
    s.stopBits = stopBits_->currentData().toInt();
    s.flow = static_cast<book::FlowControl>(flow_->currentIndex());
    return true;
}

}  // namespace orv::gui
