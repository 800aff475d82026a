#pragma once
// Where Orvanta keeps its files: the data folder and the settings file.

#include <QString>

namespace orv::session {

struct DataLocation {
    QString dataFolder;    // holds Default.tel, the entry files, telnet.kbd, pxtel.txt
    QString settingsFile;  // empty: QSettings' platform default for Quorix/Orvanta
};

}  // namespace orv::session
