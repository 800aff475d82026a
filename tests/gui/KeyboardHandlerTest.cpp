// Key events through the handler and the session to the bytes a loopback host receives.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "gui/prefs/KeyDefinitionDialog.h"
#include "gui/prefs/KeyMapInstall.h"
#include "gui/prefs/KeymapEditor.h"
#include "gui/terminal/KeyboardHandler.h"
#include "gui/terminal/TerminalView.h"
#include "session/Session.h"

namespace {

using orv::gui::KeyboardHandler;

// One key event: pressed and released unless told otherwise.
struct Key {
    int key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QString text = {};
    // Tap sends a press and then a release; the Repeat kinds set the event's auto-repeat flag,
    // which Qt sets on the events of a held key.
    enum { Tap, Press, Release, RepeatPress, RepeatRelease } what = Tap;
};

// A session connected to a listener on loopback that the test reads from.
class ConnectedSession : public ::testing::Test {
  protected:
    // The session is pointed at a listener on loopback, started, and the listener's accepted
    // socket becomes host, so every byte the session sends can be read back by the test.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        data = folder.path().toStdString();
        // The key map is written into the same folder that is later handed to the session as its
        // data folder.
        ASSERT_TRUE(orv::gui::installKeyMapFile(data));
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        orv::book::setText(entry.host_address, "127.0.0.1");
        entry.port = server.serverPort();
        orv::session::SessionConfig config;
        config.dataFolder = data;
        session = std::make_unique<orv::session::Session>(entry, config);
        handler = std::make_unique<KeyboardHandler>(*session);
        session->start();
        // Both conditions must hold: the host socket can only be taken once a connection is
        // pending, and keys are only sent once the session is online.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return server.hasPendingConnections() && session->online(); }, 10000));
        host = server.nextPendingConnection();
        // Reading off what the session sends right after connecting keeps those bytes out of the
        // first case's result.
        wire([] {});  // the Telnet opening requests
    }

    // What reaches the host while action runs. A Telnet NOP sent afterwards marks the end, so
    // that "nothing was sent" needs no waiting for a time-out.
    QByteArray wire(const std::function<void()>& action) {
        action();
        // Sent after action, the NOP reaches the host after every byte that action produced; the
        // marker below is the NOP as it appears on the wire, preceded by the Telnet IAC byte 0xff.
        session->sendTelnetCommand(241);
        const QByteArray marker("\xff\xf1", 2);
        QByteArray got;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // readAll is added up across polls because the bytes can arrive in several pieces;
                // once the marker is at the end, chop removes it and only the action's bytes are
                // returned.
                got += host->readAll();
                return got.endsWith(marker);
            },
            10000));
        got.chop(marker.size());
        return got;
    }

    void send(const Key& k) {
        // Each event is built on the stack and handed straight to the handler's press or release
        // method, with no widget involved.
        auto event = [&](QEvent::Type type, bool repeat) {
            QKeyEvent e(type, k.key, k.mods, k.text, repeat);
            if (type == QEvent::KeyPress)
                handler->keyPress(&e);
            else
                handler->keyRelease(&e);
        };
        switch (k.what) {
            case Key::Tap:
                event(QEvent::KeyPress, false);
                event(QEvent::KeyRelease, false);
                break;
            case Key::Press:
                event(QEvent::KeyPress, false);
                break;
            case Key::Release:
                event(QEvent::KeyRelease, false);
                break;
            case Key::RepeatPress:
                event(QEvent::KeyPress, true);
                break;
            case Key::RepeatRelease:
                event(QEvent::KeyRelease, true);
                break;
        }
    }

    // All keys of one list go out inside a single wire call, so modifier presses and releases
    // around a key count toward the same result.
    QByteArray keys(std::initializer_list<Key> list) {
        return wire([&] {
            for (const Key& k : list) send(k);
        });
    }

    QTemporaryDir folder;
    std::filesystem::path data;
    QTcpServer server;
    // The server side of the connection; it is owned by server and read by wire.
    QTcpSocket* host = nullptr;
    // The cases change this entry's charset and backspace fields after the session has been built
    // and expect different bytes from it.
    orv::book::SessionEntry entry;
    std::unique_ptr<orv::session::Session> session;
    std::unique_ptr<KeyboardHandler> handler;
};

using Keyboard = ConnectedSession;

TEST_F(Keyboard, KeysReachTheHostAsTheModesSay) {
    // Modifier keys are sent as their own press and release around the key, with the key itself
    // also carrying the modifier, as a real keyboard reports them.
    const Key shiftDown{Qt::Key_Shift, Qt::ShiftModifier, {}, Key::Press};
    const Key shiftUp{Qt::Key_Shift, Qt::NoModifier, {}, Key::Release};
    const Key ctrlDown{Qt::Key_Control, Qt::ControlModifier, {}, Key::Press};
    const Key ctrlUp{Qt::Key_Control, Qt::NoModifier, {}, Key::Release};
    struct Case {
        const char* name;
        std::function<void(orv::term::TerminalModes&, orv::book::SessionEntry&)> modes;
        std::initializer_list<Key> keys;
        QByteArray expected;
    };
    // none leaves the defaults, under which characters go out as UTF-8, as the "utf-8 characters"
    // case shows: two characters give five bytes. cp1252 selects Windows-1252 for the entry
    // instead.
    auto none = [](orv::term::TerminalModes&, orv::book::SessionEntry&) {};
    auto cp1252 = [](orv::term::TerminalModes&, orv::book::SessionEntry& e) {
        e.ext.charset = orv::book::Charset::Windows1252;
    };
    // Each case sets modes or entry fields, sends its keys and expects exactly these bytes; an
    // empty result means nothing reached the host. Ctrl+C with no event text still gives 0x03, so
    // the control byte comes from key and modifier. Under Windows-1252 a character the page lacks
    // sends nothing. With backspace_is_delete set, Backspace sends 0x7f and Delete sends 0x08.
    const Case cases[] = {
        {"plain letter", none, {{Qt::Key_A, Qt::NoModifier, "a"}}, "a"},
        {"shifted letter", none, {shiftDown, {Qt::Key_A, Qt::ShiftModifier, "A"}, shiftUp}, "A"},
        {"ctrl+c", none, {ctrlDown, {Qt::Key_C, Qt::ControlModifier, "\x03"}, ctrlUp}, "\x03"},
        {"ctrl+c without text", none, {ctrlDown, {Qt::Key_C, Qt::ControlModifier}, ctrlUp}, "\x03"},
        {"ctrl+[ is escape",
         none,
         {ctrlDown, {Qt::Key_BracketLeft, Qt::ControlModifier}, ctrlUp},
         "\x1b"},
        {"latin-1 character",
         cp1252,
         {{Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xe9))}},
         "\xe9"},
        {"windows-1252 character",
         cp1252,
         {{Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20ac))}},
         "\x80"},
        {"character outside the code page",
         cp1252,
         {{Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x4e2d))}},
         ""},
        {"koi8-r character",
         [](auto&, auto& e) { e.ext.charset = orv::book::Charset::Koi8R; },
         {{Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0436))}},
         "\xd6"},
        {"utf-8 characters",
         none,
         {{Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xe9))},
          {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x4e2d))}},
         "\xc3\xa9\xe4\xb8\xad"},
        {"up", none, {{Qt::Key_Up}}, "\x1b[A"},
        {"up, cursor keys in application mode",
         [](auto& m, auto&) { m.cursorKeysApplication = true; },
         {{Qt::Key_Up}},
         "\x1bOA"},
        {"home", none, {{Qt::Key_Home}}, "\x1b[1~"},
        {"keypad 5, numeric", none, {{Qt::Key_5, Qt::KeypadModifier, "5"}}, "5"},
        {"keypad 5, application",
         [](auto& m, auto&) { m.keypadApplication = true; },
         {{Qt::Key_5, Qt::KeypadModifier, "5"}},
         "\x1bOu"},
        {"main 5, application",
         [](auto& m, auto&) { m.keypadApplication = true; },
         {{Qt::Key_5, Qt::NoModifier, "5"}},
         "5"},
        {"keypad enter, application",
         [](auto& m, auto&) { m.keypadApplication = true; },
         {{Qt::Key_Enter, Qt::KeypadModifier, "\r"}},
         "\x1bOM"},
        {"keypad enter, numeric", none, {{Qt::Key_Enter, Qt::KeypadModifier, "\r"}}, "\r"},
        {"f1", none, {{Qt::Key_F1}}, "\x1bOP"},
        {"shift+f1", none, {shiftDown, {Qt::Key_F1, Qt::ShiftModifier}, shiftUp}, "\x1b[23~"},
        {"f10 reaches the host", none, {{Qt::Key_F10}}, "\x1b[21~"},
        {"alt+x is ESC x (Meta)", none, {{Qt::Key_X, Qt::AltModifier, "x"}}, "\x1bx"},
        {"alt+left sends nothing", none, {{Qt::Key_Left, Qt::AltModifier, ""}}, ""},
        {"backspace is delete",
         [](auto&, auto& e) { e.backspace_is_delete = 1; },
         {{Qt::Key_Backspace, Qt::NoModifier, "\b"}},
         "\x7f"},
        {"backspace as backspace",
         [](auto&, auto& e) { e.backspace_is_delete = 0; },
         {{Qt::Key_Backspace, Qt::NoModifier, "\b"}},
         "\b"},
        {"delete with backspace is delete",
         [](auto&, auto& e) { e.backspace_is_delete = 1; },
         {{Qt::Key_Delete, Qt::NoModifier, "\x7f"}},
         "\b"},
        {"delete types no second DEL",
         [](auto&, auto& e) { e.backspace_is_delete = 0; },
         {{Qt::Key_Delete, Qt::NoModifier, "\x7f"}},
         "\x7f"},
        {"enter", none, {{Qt::Key_Return, Qt::NoModifier, "\r"}}, "\r"},
        {"enter in new-line mode",
         [](auto& m, auto&) { m.newlineMode = true; },
         {{Qt::Key_Return, Qt::NoModifier, "\r"}},
         "\r\n"},
        {"tab and escape",
         none,
         {{Qt::Key_Tab, Qt::NoModifier, "\t"}, {Qt::Key_Escape, Qt::NoModifier, "\x1b"}},
         "\t\x1b"},
    };
    // Modes and the backspace field are saved before each case and put back after it, and ext is
    // emptied, so no case's settings carry into the next; SCOPED_TRACE names the case that fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::term::TerminalModes& modes = session->terminal().modes();
        const orv::term::TerminalModes saved = modes;
        const auto savedBs = entry.backspace_is_delete;
        c.modes(modes, entry);
        EXPECT_EQ(keys(c.keys), c.expected);
        modes = saved;
        entry.backspace_is_delete = savedBs;
        // Emptying ext removes any charset a case chose, returning the entry to the UTF-8 default.
        entry.ext = {};
    }
}

// Transmit sends the clipboard's text in the entry's character set.
TEST_F(Keyboard, PastedTextLeavesInTheEntrysCharacterSet) {
    // The view is built on the session; applyEntryLook runs after each charset change so that
    // transmitClipboard uses the new set.
    orv::gui::TerminalView view(*session);
    const struct {
        std::optional<orv::book::Charset> set;
        QByteArray bytes;
    } cases[] = {
        {std::nullopt, "caf\xc3\xa9 \xe4\xb8\xad."},
        {orv::book::Charset::Windows1252, "caf\xe9 ?."},
        {orv::book::Charset::Koi8R, "caf? ?."},
    };
    for (const auto& c : cases) {
        entry.ext.charset = c.set;
        view.applyEntryLook();
        QGuiApplication::clipboard()->setText(QString::fromUtf8("caf\xc3\xa9 \xe4\xb8\xad."));
        QByteArray got;
        view.transmitClipboard();
        // The pasted text ends in '.', which comes out as the same single byte in every set
        // tested, so seeing it at the end means the whole paste has arrived. A character the set
        // cannot represent goes out as '?': under KOI8-R both non-ASCII characters become '?'.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                got += host->readAll();
                return got.endsWith('.');
            },
            10000));
        EXPECT_EQ(got, c.bytes);
    }
}

TEST_F(Keyboard, HeldKeyRepeatsUnderAutoRepeatAndActsOnReleaseWithout) {
    const Key press{Qt::Key_Up, Qt::NoModifier, {}, Key::Press};
    const Key repeatRelease{Qt::Key_Up, Qt::NoModifier, {}, Key::RepeatRelease};
    const Key repeatPress{Qt::Key_Up, Qt::NoModifier, {}, Key::RepeatPress};
    const Key release{Qt::Key_Up, Qt::NoModifier, {}, Key::Release};

    // With auto-repeat on, the first press and each repeated press send the up sequence while the
    // repeat's release sends nothing, so two sequences arrive; the final release adds nothing.
    EXPECT_EQ(keys({press, repeatRelease, repeatPress}), "\x1b[A\x1b[A");
    EXPECT_EQ(keys({release}), "");

    // With auto-repeat off, a mapped key sends nothing on its press or its repeats and sends its
    // sequence once, on the final release.
    session->terminal().modes().autoRepeat = false;
    EXPECT_EQ(keys({press, repeatRelease, repeatPress}), "") << "nothing while the key is held";
    EXPECT_EQ(keys({release}), "\x1b[A") << "once, when released";
    // Characters are not mapped keys: they are typed when pressed.
    EXPECT_EQ(keys({{Qt::Key_A, Qt::NoModifier, "a", Key::Press}}), "a");
}

TEST_F(Keyboard, AKeyDefinedInTheKeymapEditorSendsItsNewString) {
    {
        // The editor works directly on the session's key map, together with the data folder and
        // the entry's terminal type.
        orv::gui::KeymapEditor editor(session->keyMap(), data, entry.terminal_type);
        // The definition dialog is modal, so click() does not return until it closes; the
        // zero-delay timer runs inside that dialog's event loop, fills in the field and accepts
        // it. The "^[" written in the definition reaches the wire as ESC.
        QTimer::singleShot(0, [] {
            auto* d =
                qobject_cast<orv::gui::KeyDefinitionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->definitionField()->setText("^[[1;5A");
            d->accept();
        });
        // Button 38 is the virtual key that Key_Up gives in VirtualKeysOfQtKeys, so this edits the
        // up key's definition.
        editor.keyButton(38)->click();
        EXPECT_EQ(keys({{Qt::Key_Up}}), "\x1b[1;5A") << "the live map is edited in place";
        editor.accept();
    }
    // Clearing the map and reloading it from the data folder shows that the new definition was
    // saved to disk, not only held in memory.
    session->keyMap().clear();
    session->reloadKeyMap();
    EXPECT_EQ(keys({{Qt::Key_Up}}), "\x1b[1;5A") << "and written to telnet.kbd";
    session->terminal().modes().cursorKeysApplication = true;
    // In cursor-keys application mode the '[' after ESC becomes 'O', as with the default up key
    // (ESC O A), while the rest of the new definition is kept.
    EXPECT_EQ(keys({{Qt::Key_Up}}), "\x1bO1;5A");
}

// Keypad digits and operators get codes of their own, different from the main keys (keypad 0 is 96
// while main 0 is 48; keypad minus is 109 while main minus is 189), but keypad Up keeps the plain
// Up code 38. Shifted keys give the unshifted key's code: Shift+A is 65, and '!' gives 49, the
// code of 1. An unknown key gives 0.
TEST(KeyboardHandler, VirtualKeysOfQtKeys) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int vk;
    } cases[] = {
        {Qt::Key_PageUp, Qt::NoModifier, 33},     {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Insert, Qt::NoModifier, 45},     {Qt::Key_Delete, Qt::NoModifier, 46},
        {Qt::Key_0, Qt::KeypadModifier, 96},      {Qt::Key_9, Qt::KeypadModifier, 105},
        {Qt::Key_0, Qt::NoModifier, 48},          {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_Plus, Qt::KeypadModifier, 107},  {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Minus, Qt::NoModifier, 189},     {Qt::Key_Period, Qt::KeypadModifier, 110},
        {Qt::Key_Slash, Qt::KeypadModifier, 111}, {Qt::Key_Up, Qt::KeypadModifier, 38},
        {Qt::Key_F1, Qt::NoModifier, 112},        {Qt::Key_F12, Qt::NoModifier, 123},
        {Qt::Key_Shift, Qt::ShiftModifier, 16},   {Qt::Key_Backspace, Qt::NoModifier, 8},
        {Qt::Key_Tab, Qt::NoModifier, 9},         {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Escape, Qt::NoModifier, 27},     {Qt::Key_A, Qt::ShiftModifier, 65},
        {Qt::Key_Exclam, Qt::ShiftModifier, 49},  {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        // Only key and modifiers are set; the event carries no text, so the code comes from the
        // key alone.
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(KeyboardHandler::virtualKey(e), c.vk) << "Qt key 0x" << std::hex << c.key;
    }
}

}  // namespace

// The code page is passed in directly rather than taken from an entry. The same character can give
// different bytes: U+00E9 is 0xE9 in Windows-1252 but 0x82 in Cp437, and a character with no byte
// in the page gives an empty result.
TEST(KeyboardHandler, TypedCharactersGoOutInTheCodePageTheTerminalShows) {
    using orv::term::CodePage;
    const struct {
        QString text;
        CodePage page;
        QByteArray bytes;
    } cases[] = {
        {QString(QChar(0x20AC)), CodePage::Windows1252, "\x80"},
        {QString(QChar(0x00E9)), CodePage::Windows1252, "\xE9"},
        {QString(QChar(0x00E9)), CodePage::Cp437, "\x82"},
        {QString(QChar(0x2502)), CodePage::Cp437, "\xB3"},
        {QString(QChar(0x2502)), CodePage::Windows1252, ""},  // no such byte: nothing is sent
        // The bytes Windows-1252 leaves unassigned are the C1 controls of the same value.
        {QString(QChar(0x0081)), CodePage::Windows1252, "\x81"},
        {QString(QChar(0x009D)), CodePage::Windows1252, "\x9D"},
    };
    for (const auto& c : cases) {
        // Key code 0 leaves the event's text as the only thing that decides the bytes.
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, c.text);
        EXPECT_EQ(KeyboardHandler::characters(e, c.page), c.bytes) << c.text.toStdString();
    }
}
