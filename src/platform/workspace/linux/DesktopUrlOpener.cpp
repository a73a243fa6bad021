#include "platform/workspace/linux/DesktopUrlOpener.h"

#include <QProcess>
#include <QStandardPaths>

namespace tarrow {

bool DesktopUrlOpener::open(const QUrl& url)
{
    // Only web addresses: anything else would hand an arbitrary scheme to the desktop.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return false;
    // One argument, no shell: the address is never read as a command line.
    return QProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace tarrow
