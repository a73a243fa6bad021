/*
 * Picks the application folder once per process and builds its sub-folders under it.
 * applicationSupportDirectory tries the data parent, then the cache parent, and takes the first
 * that can be made private and is writable. If both fail it uses the given temporary parent, or
 * else a freshly made private temporary folder. The choice is cached under a mutex, so every path
 * getter derives from the same root. The constructor runs createDirectories, which stops at the
 * first folder it cannot create.
 */
#include "preferences/AppFileManager.h"

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <unistd.h>

namespace tarrow {

namespace {

// A created-if-missing, writable folder, or nothing.
bool acceptCandidate(const QString& folder)
{
    // Creating the folder is not enough, because an existing folder may still deny writing, so
    // access() with W_OK is checked too.
    if (folder.isEmpty() || !fileio::makePrivateDirectory(folder)) return false;
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

QString privateTempParent()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable()) return runtime;
    // Never a guessable shared name under /tmp: another user could plant it first.
    QByteArray templ = QFile::encodeName(QDir::tempPath() + QStringLiteral("/tarrow-XXXXXX"));
    // mkdtemp replaces the XXXXXX in place and creates the folder with it; on failure it returns
    // null, and the empty result tells the caller there is no private parent.
    if (char* made = ::mkdtemp(templ.data())) return QFile::decodeName(made);
    return {};
}

} // namespace

AppFileManager::Locations AppFileManager::systemLocations()
{
    Locations l;
    l.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    l.cacheHome = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return l;
}

AppFileManager::AppFileManager(Locations locations) : m_locations(std::move(locations))
{
    createDirectories();
}

QString AppFileManager::applicationSupportDirectory()
{
    std::lock_guard lock(m_mutex);
    // Cached after the first call, so later changes on disk do not move the folder within a
    // process.
    if (m_cachedApplicationSupportURL) return *m_cachedApplicationSupportURL;
    const QString& id =
        m_locations.identifier.isEmpty() ? QStringLiteral("TarrowMac") : m_locations.identifier;
    QString chosen;
    for (const QString& parent : {m_locations.dataHome, m_locations.cacheHome}) {
        if (parent.isEmpty()) continue;
        const QString candidate = QDir(parent).filePath(id);
        if (acceptCandidate(candidate)) {
            chosen = candidate;
            break;
        }
    }
    if (chosen.isEmpty()) {
        const QString parent = m_locations.tempHome.isEmpty() ? privateTempParent() : m_locations.tempHome;
        if (!parent.isEmpty()) {
            chosen = QDir(parent).filePath(id);
            fileio::makePrivateDirectory(
                chosen); // a failure here is absorbed; the location is used all the same
        } else {
            // No private temporary folder either: stay with the user's own (unusable) data folder so
            // saves fail and are reported, rather than a name under the shared temporary directory.
            chosen = QDir(m_locations.dataHome.isEmpty() ? m_locations.cacheHome : m_locations.dataHome)
                         .filePath(id);
        }
    }
    m_cachedApplicationSupportURL = chosen;
    return chosen;
}

QString AppFileManager::baseDirectory()
{
    return applicationSupportDirectory();
}

QString AppFileManager::recordingsDirectory()
{
    return QDir(applicationSupportDirectory()).filePath(QStringLiteral("Recordings"));
}

QString AppFileManager::preferencesDirectory()
{
    return QDir(applicationSupportDirectory()).filePath(QStringLiteral("Preferences"));
}

QString AppFileManager::preferencesFile(const QString& fileName)
{
    return QDir(preferencesDirectory()).filePath(fileName);
}

void AppFileManager::createDirectories()
{
    const QString root = applicationSupportDirectory();
    if (!fileio::makePrivateDirectory(root)) {
        tlog(QStringLiteral("Error creating directories: could not create %1").arg(root));
        return;
    }
    QStringList dirs;
    for (const char* name : {"Preferences", "Logs", "Database", "Recordings"})
        dirs << QDir(applicationSupportDirectory()).filePath(QLatin1String(name));
    // The list is cached before any folder is made, so it names all four folders even when
    // creation stops early.
    m_cachedDirectories = dirs;
    for (const QString& dir : dirs) {
        if (!fileio::makePrivateDirectory(dir)) {
            tlog(QStringLiteral("Error creating directories: could not create %1").arg(dir));
            return;
        }
    }
}

} // namespace tarrow
