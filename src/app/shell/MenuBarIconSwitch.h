#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

namespace tarrow {

class UserDefaults;

// The "showMenuBarIcon" default (true when absent), followed while the program runs: the defaults
// file is watched, so a change written here or by hand inserts or removes the tray icon at once.
class MenuBarIconSwitch : public QObject
{
    Q_OBJECT

public:
    static inline const QString key = QStringLiteral("showMenuBarIcon");

    explicit MenuBarIconSwitch(UserDefaults& defaults, QObject* parent = nullptr);

    bool isOn() const { return m_on; }
    // Reads the key again (the file may have changed under us); emits changed when it did.
    void refresh();

Q_SIGNALS:
    void changed(bool on);

private:
    void watchFile();

    UserDefaults& m_defaults;
    QFileSystemWatcher m_watcher;
    QString m_path;
    bool m_on = true;
};

} // namespace tarrow
