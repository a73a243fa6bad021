#include "app/shell/MenuBarIconSwitch.h"

#include "platform/foundation/UserDefaults.h"

#include <QFileInfo>

namespace tarrow {

MenuBarIconSwitch::MenuBarIconSwitch(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_path(defaults.fileName())
{
    m_on = m_defaults.boolValue(key, true);
    // The settings file is replaced on every write (a new inode), so the folder is watched too and
    // the file is watched again after each change.
    m_watcher.addPath(QFileInfo(m_path).absolutePath());
    watchFile();
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { refresh(); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { refresh(); });
}

void MenuBarIconSwitch::watchFile()
{
    if (QFileInfo::exists(m_path) && !m_watcher.files().contains(m_path)) m_watcher.addPath(m_path);
}

void MenuBarIconSwitch::refresh()
{
    watchFile();
    m_defaults.sync();
    const bool on = m_defaults.boolValue(key, true);
    if (on == m_on) return;
    m_on = on;
    Q_EMIT changed(on);
}

} // namespace tarrow
