#pragma once
// The program-wide settings store on QSettings. Values are text; numbers are decimal text. Value
// names match without regard to case: an existing value is found and written under whatever
// spelling it already has.

#include <QString>
#include <memory>

#include "session/DataFolder.h"

class QSettings;

namespace orv::session {

class Settings {
  public:
    explicit Settings(const DataLocation& location);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The value's text (at most 1023 characters), or `defaultText` when the value is missing,
    // including when no settings store exists yet.
    QString readText(const QString& name, const QString& defaultText) const;
    // The value's text read as a decimal number (leading blanks and a sign accepted, text without
    // digits is 0, saturated to 32 bits), or `defaultValue` when the value is missing.
    long readNumber(const QString& name, long defaultValue) const;
    // Sets the value, creating the store when needed. Returns false with the file and reason in
    // `error` when the store cannot be written.
    bool writeText(const QString& name, const QString& text, QString* error = nullptr);

    // The same with the documented default of each known value (see defaultText).
    QString readText(const QString& name) const;
    long readNumber(const QString& name) const;

    // The documented default of a value: "1" for the view options, "1000" for "scroll", "23" for
    // "FirewallPortTelnet", the data folder for "SESSION" and "DOWNLOAD", "0" for the placement
    // values and "TransPrint", empty for "FirewallAddressTelnet" and any unknown name.
    QString defaultText(const QString& name) const;

    // Scroll-back lines: "scroll", raised to 24 when below.
    int scrollbackLines() const;

    // Where the values are stored (a file path, or the registry path on Windows).
    QString storeName() const;

  private:
    QString existingKey(const QString& name) const;

    std::unique_ptr<QSettings> store_;
    QString dataFolder_;
};

}  // namespace orv::session
