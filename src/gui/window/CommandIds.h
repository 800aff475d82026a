#pragma once
// Command ids of the menu and the toolbar. Every QAction of the main window carries its id as
// data, so dispatch and tests find actions by id.

namespace orv::gui::cmd {

enum : int {
    Keyboard = 1,
    UnixToDos = 2,
    DosToUnix = 3,
    Exit = 11,
    PrintBuffer = 12,
    PrintSetup = 15,
    CopyPrinter = 115,
    SelectAll = 116,
    Copy = 141,
    Transmit = 142,
    ClearBuffer = 143,
    TerminalPrefs = 302,
    Fonts = 303,
    Telnetbook = 400,
    QuickConnect = 401,  // File / "Quick Connect..." and the toolbar's Host field
    PrintLogfile = 404,
    PrintTransparent = 405,
    Disconnect = 1000,
    Color = 1002,
    CaptureSession = 1005,
    Shell = 1009,
    Receive = 2000,
    Protocol = 2001,
    Send = 2003,
    DefaultDir = 3000,
    About = 3001,
    ResetTerm = 3003,
    HelpContents = 5006,
    Find = 51682,
    TelnetCommand = 51683,
    ViewOptions = 51684,
    SendBreak = 51700,  // serial lines
    LineDtr = 51701,
    LineRts = 51702,
};

}  // namespace orv::gui::cmd
