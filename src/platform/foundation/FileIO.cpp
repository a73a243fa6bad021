/*
 * Whole-file helpers over Qt: writes that replace the target only after a complete write, reads,
 * renaming an unreadable file aside under a timestamped name, owner-only folders and a path
 * containment check. The functions share no state.
 */
#include "platform/foundation/FileIO.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarrow::fileio {

QString writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // On a short write, cancelWriting discards the temporary file, so any existing file at path
    // stays as it was. The error text is read before cancelling.
    if (file.write(bytes) != bytes.size()) {
        const QString err = file.errorString();
        file.cancelWriting();
        return err;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

std::optional<QByteArray> readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

QString moveAside(const QString& path)
{
    if (!QFileInfo::exists(path)) return {};
    // Only names the file: the wall clock, nothing that runs on virtual time waits on it.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    // A second move within the same second gets "-1", then "-2", and so on, until a free name is
    // found.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

bool makePrivateDirectory(const QString& path)
{
    if (!QDir().mkpath(path)) return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool isInside(const QString& path, const QString& folder)
{
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The appended slash keeps "/a/bc" out of "/a/b", and the folder itself does not count as
    // inside itself.
    return p.startsWith(f + QLatin1Char('/'));
}

} // namespace tarrow::fileio
