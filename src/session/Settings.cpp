#include "session/Settings.h"

#include <QSettings>
#include <QStringList>
#include <cstdint>

namespace orv::session {

namespace {

constexpr int kMaxText = 1023;  // a value is read into at most 1024 bytes with its terminator

struct DefaultValue {
    const char* name;
    const char* text;
};

// Defaults of the known values; "SESSION" and "DOWNLOAD" default to the data folder.
constexpr DefaultValue kDefaults[] = {
    {"WarnClose", "1"},
    {"Statusbar", "1"},
    {"Toolbar", "1"},
    {"Bookbox", "1"},
    {"DiscBox", "1"},
    {"telnetw", "0"},
    {"telneth", "0"},
    {"telnetx", "0"},
    {"telnety", "0"},
    {"TransPrint", "0"},
    {"scroll", "1000"},
    {"FirewallAddressTelnet", ""},
    {"FirewallPortTelnet", "23"},
};

// Decimal text to a number the way the settings were always read: leading blanks and one sign,
// then digits up to the first non-digit; no digits gives 0; saturates at the 32-bit limits.
long parseDecimal(const QString& text) {
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > limit) value = limit;
    }
    return static_cast<long>(negative ? -value : value);
}

}  // namespace

Settings::Settings(const DataLocation& location) : dataFolder_(location.dataFolder) {
    if (location.settingsFile.isEmpty())
        store_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             "Quorix", "Orvanta");
    else
        store_ = std::make_unique<QSettings>(location.settingsFile, QSettings::IniFormat);
}

Settings::~Settings() = default;

QString Settings::existingKey(const QString& name) const {
    const QStringList keys = store_->childKeys();
    for (const QString& key : keys)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return key;
    return {};
}

QString Settings::readText(const QString& name, const QString& defaultText) const {
    const QString key = existingKey(name);
    if (key.isEmpty()) return defaultText;
    return store_->value(key).toString().left(kMaxText);
}

long Settings::readNumber(const QString& name, long defaultValue) const {
    const QString key = existingKey(name);
    if (key.isEmpty()) return defaultValue;
    return parseDecimal(store_->value(key).toString().left(kMaxText));
}

bool Settings::writeText(const QString& name, const QString& text, QString* error) {
    const QString key = existingKey(name);
    store_->setValue(key.isEmpty() ? name : key, text);
    store_->sync();
    if (store_->status() == QSettings::NoError) return true;
    if (error) {
        const QString reason = store_->status() == QSettings::AccessError
                                   ? "it cannot be written"
                                   : "its contents are not readable";
        *error = QString("Cannot save the setting \"%1\" in %2: %3").arg(name, storeName(), reason);
    }
    return false;
}

QString Settings::defaultText(const QString& name) const {
    if (name.compare("SESSION", Qt::CaseInsensitive) == 0 ||
        name.compare("DOWNLOAD", Qt::CaseInsensitive) == 0)
        return dataFolder_;
    for (const auto& d : kDefaults)
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(d.text);
    return {};
}

QString Settings::readText(const QString& name) const { return readText(name, defaultText(name)); }

long Settings::readNumber(const QString& name) const {
    return readNumber(name, parseDecimal(defaultText(name)));
}

int Settings::scrollbackLines() const {
    const long lines = readNumber("scroll");
    return lines < 24 ? 24 : static_cast<int>(lines);
}

QString Settings::storeName() const { return store_->fileName(); }

}  // namespace orv::session
