/*
 * Scripted launcher: install() adds locations per identifier, and each open call records its
 * target in order and answers with the accept flag.
 */
#pragma once

#include "platform/workspace/ApplicationLauncher.h"

#include <QHash>

namespace tarrow {

// Scripted installed applications; records what was opened and can be told to fail.
class SimApplicationLauncher final : public ApplicationLauncher
{
public:
    QStringList applicationLocations(const QString& bundleIdentifier) override
    {
        // An identifier that was never installed gives an empty list.
        return m_installed.value(bundleIdentifier);
    }
    bool openApplication(const QString& location) override
    {
        // Recorded even when refused.
        m_opened << location;
        return m_accept;
    }
    bool openUrl(const QUrl& url) override
    {
        // Stored as text, so opened() mixes locations and addresses.
        m_opened << url.toString();
        return m_accept;
    }

    void install(const QString& bundleIdentifier, const QString& location)
    {
        m_installed[bundleIdentifier] << location;
    }
    const QStringList& opened() const { return m_opened; }
    void setAccept(bool accept) { m_accept = accept; }

private:
    QHash<QString, QStringList> m_installed;
    QStringList m_opened;
    bool m_accept = true;
};

} // namespace tarrow
