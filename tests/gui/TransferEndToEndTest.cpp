// File transfer through the whole program against a real host: the shell's sz starts a ZMODEM
// download that opens the transfer window on its own, the file lands in the download folder, and
// the terminal shows the host's output again once the window is closed; an upload through the
// Send command and the batch list reaches the host's rz.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>

#include "GuiFixture.h"
#include "NextDialog.h"
#include "Peers.h"
#include "gui/transfer/BatchListDialog.h"
#include "gui/transfer/TransferWindow.h"
#include "gui/terminal/TerminalView.h"
#include "gui/widgets/ShowFileDialog.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "session/Session.h"

using namespace orv::gui;
using namespace orv::gui::test;

namespace {

QString screenText(orv::session::Session& session) {
    const auto& m = session.terminal().screen();
    QStringList rows;
    for (int r = 0; r < m.rows(); ++r) {
        const auto& line = m.line(m.slotOfRow(r));
        rows << QString::fromLatin1(reinterpret_cast<const char*>(line.text.data()), line.length);
    }
    return rows.join('\n');
}

// Random bytes with every value, CR and IAC among them.
QByteArray sample(int size) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) data[i] = char(QRandomGenerator::global()->bounded(256));
    data.append("\r\n\xff\xff\r\0", 6);
    return data;
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void typeLine(MainWindow& w, const QString& line) {
    w.session().sendTyped(std::span(reinterpret_cast<const uint8_t*>(line.toLatin1().constData()),
                                    size_t(line.size())));
    const uint8_t cr = 13;
    w.session().sendTyped(std::span(&cr, 1));
}

}  // namespace

TEST_F(GuiTest, HostSzOpensTheTransferWindowAndTheFileArrivesInTheDownloadFolder) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    const QString downloads = dir_.filePath("downloads/zm");
    setSetting("DOWNLOAD", downloads);
    const QByteArray data = sample(200000);
    writeFile(QDir(QString::fromStdString(peer.workDir())).filePath("pic.bin"), data);

    MainWindow& w = startConnected(peer.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(w.session()).contains("$ "); }, 10000));
    typeLine(w, "sz pic.bin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.transferWindow() != nullptr; }, 10000))
        << screenText(w.session()).toStdString();
    TransferWindow* window = w.transferWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_FALSE(w.menu().action(cmd::Receive)->isEnabled()) << "no second transfer";
    EXPECT_FALSE(w.menu().action(cmd::Send)->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ended(); }, 60000))
        << window->field(12)->text().toStdString() << " / " << window->field(16)->text().toStdString();
    EXPECT_EQ(window->field(12)->text(), "Done");
    EXPECT_EQ(window->field(11)->text(), "ZMODEM");
    EXPECT_EQ(window->field(10)->text().toLower(), "pic.bin") << "the shown name may be upper-cased";
    EXPECT_EQ(window->percentText()->text(), "100 %");
    EXPECT_EQ(window->button()->text(), "OK");
    EXPECT_EQ(readFile(downloads + "/pic.bin"), data);

    window->button()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.transferWindow() == nullptr; }, 5000));
    EXPECT_TRUE(w.menu().action(cmd::Receive)->isEnabled());
    // The terminal has the host's data again.
    typeLine(w, "echo back''again");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenText(w.session()).contains("\nbackagain"); }, 10000))
        << screenText(w.session()).toStdString();
    w.session().disconnect();
}

TEST_F(GuiTest, SendThroughTheBatchListReachesTheHostsRz) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    const QByteArray data = sample(50000);
    QDir local(dir_.filePath("up"));
    ASSERT_TRUE(local.mkpath("."));
    writeFile(local.filePath("up.bin"), data);
    FileChooser::setLastFolder(local.path());

    MainWindow& w = startConnected(peer.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(w.session()).contains("$ "); }, 10000));
    typeLine(w, "rz -y");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(w.session()).contains("rz waiting"); }, 10000))
        << screenText(w.session()).toStdString();

    whenShown<BatchListDialog>([](BatchListDialog& list) {
        whenShown<FileChooser>([](FileChooser& chooser) {
            chooser.nameField()->setText("up.bin");
            chooser.accept();
        });
        list.addButton()->click();
        list.doneButton()->click();
    });
    w.command(cmd::Send);
    ASSERT_NE(w.transferWindow(), nullptr);
    TransferWindow* window = w.transferWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ended(); }, 60000))
        << window->field(12)->text().toStdString() << " / " << window->field(16)->text().toStdString();
    EXPECT_EQ(window->windowTitle(), "Sending");
    EXPECT_EQ(window->field(12)->text(), "Done");
    EXPECT_EQ(window->field(16)->text(), "Successful");
    const QString arrived = QDir(QString::fromStdString(peer.workDir())).filePath("up.bin");
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(arrived) == data; }, 10000));
    window->button()->click();
    EXPECT_EQ(w.transferWindow(), nullptr);
    w.session().disconnect();
}
