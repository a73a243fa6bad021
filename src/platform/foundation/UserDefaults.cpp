/*
 * Wraps an INI-format QSettings file behind a mutex so that reads and writes are serialised. The
 * constructor first creates the file's folder with owner-only permissions. The typed getters go
 * through value(), and each change is synced to the file at once.
 */
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

namespace tarrow {

UserDefaults::UserDefaults(const QString& filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // Only the file's own folder gets owner-only permissions; any parents that mkpath creates keep
    // their default permissions.
    QFile::setPermissions(QFileInfo(filePath).absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

QVariant UserDefaults::value(const QString& key, const QVariant& fallback) const
{
    QMutexLocker lock(&m_mutex);
    // The fallback applies only to a missing key. A stored value that does not convert, such as
    // text read through doubleValue, gives 0 instead.
    return m_settings->value(key, fallback);
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const
{
    return value(key, fallback).toBool();
}
QString UserDefaults::stringValue(const QString& key, const QString& fallback) const
{
    return value(key, fallback).toString();
}
double UserDefaults::doubleValue(const QString& key, double fallback) const
{
    return value(key, fallback).toDouble();
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&m_mutex);
    m_settings->setValue(key, value);
    // Syncing on every set or remove means the change reaches the file before the call returns.
    m_settings->sync();
}

void UserDefaults::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    m_settings->remove(key);
    m_settings->sync();
}

void UserDefaults::sync()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
}

QString UserDefaults::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

} // namespace tarrow
