#pragma once
// Shared pieces of the window tests: a private data folder with its own settings file, a
// recorder that answers every message box, a loopback listener standing in for a host, and a
// main window built on them.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "gui/widgets/MessageBox.h"
#include "gui/window/MainWindow.h"
#include "gui/window/StartupOptions.h"
#include "session/DataFolder.h"
#include "session/Session.h"
#include "session/Settings.h"

namespace orv::gui::test {

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        location_.dataFolder = dir_.path();
        location_.settingsFile = dir_.filePath("Orvanta.conf");
        previous_ = setMessageHandler([this](QWidget*, const MessageRequest& r) {
            messages.push_back(r);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        window_.reset();
        setMessageHandler(previous_);
    }

    void setSetting(const QString& name, const QString& value) {
        session::Settings s(location_);
        s.writeText(name, value);
    }
    QString setting(const QString& name) const {
        session::Settings s(location_);
        return s.readText(name, "<missing>");
    }

    // A main window started with `arguments` as its command line.
    MainWindow& start(const QStringList& arguments = {}) {
        window_ = std::make_unique<MainWindow>(StartupOptions::parse(arguments), location_);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }
    MainWindow& window() { return *window_; }

    // A main window that connects at start (Bookbox 1) to the host on loopback at `port`; the
    // test fails unless the session comes online.
    MainWindow& startConnected(int port) {
        setSetting("Bookbox", "1");
        MainWindow& w = start({"127.0.0.1", QString::number(port)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.session().online(); }, 10000))
            << "connected at start";
        return w;
    }

    bool sawMessage(const QString& text) const {
        for (const auto& m : messages)
            if (m.text == text) return true;
        return false;
    }

    std::vector<MessageRequest> messages;
    QTemporaryDir dir_;
    session::DataLocation location_;
    std::unique_ptr<MainWindow> window_;

  private:
    MessageHandler previous_;
};

// A host on loopback that accepts one connection and keeps what it receives.
class LoopbackHost {
  public:
    LoopbackHost() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            socket_ = server_.nextPendingConnection();
            QObject::connect(socket_, &QTcpSocket::readyRead,
                             [this] { received += socket_->readAll(); });
        });
    }
    int port() const { return server_.serverPort(); }
    bool connected() const { return socket_ != nullptr; }
    void closeConnection() {
        if (socket_) socket_->close();
    }
    // Sends to the client and waits until the bytes are on their way.
    void send(const QByteArray& bytes) {
        if (!socket_) return;
        socket_->write(bytes);
        socket_->waitForBytesWritten(5000);
    }
    QByteArray received;

  private:
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
};

}  // namespace orv::gui::test
