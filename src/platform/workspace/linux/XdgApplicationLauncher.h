#pragma once

#include "platform/workspace/ApplicationLauncher.h"

#include <QHash>

namespace tarrow {

// Bundle identifiers mean nothing here: a built-in table names the desktop entries that stand for
// each application, looked up in the XDG applications folders. A found entry is launched with
// `gio launch`, addresses go to `xdg-open`; both as argument lists, never through a shell.
class XdgApplicationLauncher final : public ApplicationLauncher
{
public:
    QStringList applicationLocations(const QString& bundleIdentifier) override;
    bool openApplication(const QString& location) override;
    bool openUrl(const QUrl& url) override;

    // The desktop-entry ids standing for a bundle identifier (empty when we know none).
    static QStringList desktopEntryIds(const QString& bundleIdentifier);
    // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS, with their defaults.
    static QStringList applicationFolders();
};

} // namespace tarrow
