#pragma once

#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

namespace tarrow {

// Owner of the application folder and its sub-folders "Preferences", "Logs", "Database",
// "Recordings". The folder is chosen once per process: the data directory
// ($XDG_DATA_HOME/TarrowMac), else the cache directory, else a private per-user temporary folder.
class AppFileManager
{
public:
    struct Locations
    {
        QString dataHome;  // candidate parent 1 (Application Support)
        QString cacheHome; // candidate parent 2 (Caches)
        QString tempHome;  // private fallback parent
        QString identifier = QStringLiteral("TarrowMac");
    };

    static Locations systemLocations();

    explicit AppFileManager(Locations locations);

    QString applicationSupportDirectory();
    QString baseDirectory();
    QString recordingsDirectory();
    QString preferencesDirectory();
    // Location of a store's file: the application folder + "Preferences" + name.
    QString preferencesFile(const QString& fileName);
    QStringList cachedDirectories() const { return m_cachedDirectories; }

    // Builds the layout; the constructor runs it once. Prints "Error creating directories: ..." and
    // stops at the first failure.
    void createDirectories();

private:
    Locations m_locations;
    std::optional<QString> m_cachedApplicationSupportURL;
    QStringList m_cachedDirectories;
    std::mutex m_mutex;
};

} // namespace tarrow
