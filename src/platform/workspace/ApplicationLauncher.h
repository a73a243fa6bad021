#pragma once

#include <QStringList>
#include <QUrl>

namespace tarrow {

// Finds installed applications by bundle identifier and opens them or web addresses. Opening
// returns at once; a launch that fails later is only logged.
class ApplicationLauncher
{
public:
    virtual ~ApplicationLauncher() = default;
    // Every location of the application, preferred first; empty when it is not installed.
    virtual QStringList applicationLocations(const QString& bundleIdentifier) = 0;
    // Launches (or activates) the application at a location from applicationLocations.
    virtual bool openApplication(const QString& location) = 0;
    // Opens an http or https address in the default browser; other schemes are refused.
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace tarrow
