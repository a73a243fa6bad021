#include "platform/workspace/linux/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace tarrow {

bool DesktopUrlOpener::open(const QUrl& url)
{
    // Only web addresses: anything else would hand an arbitrary scheme to the desktop.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace tarrow
