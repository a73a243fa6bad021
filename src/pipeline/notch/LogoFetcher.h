#pragma once

#include <QImage>

namespace tarrow {

class Workspace;

// The icon of the application the user is dictating into.
class LogoFetcher
{
public:
    LogoFetcher() = delete;
    // The frontmost application's icon; a null image when there is no frontmost application or it
    // has no icon (the view then draws its placeholder). Main thread.
    static QImage frontmostAppLogo(Workspace& workspace);
};

} // namespace tarrow
