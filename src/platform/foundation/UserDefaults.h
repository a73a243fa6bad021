#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

namespace tarrow {

// Small key/value settings outside the JSON stores ("device_identifier", "showMenuBarIcon", ...).
// Kept in $XDG_CONFIG_HOME/TarrowMac/defaults.conf; tests make their own with a path.
class UserDefaults
{
public:
    explicit UserDefaults(const QString& filePath);

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool boolValue(const QString& key, bool fallback = false) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    double doubleValue(const QString& key, double fallback = 0) const;
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();
    // The file the values live in (watched by whoever follows a key live).
    QString fileName() const;

private:
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace tarrow
