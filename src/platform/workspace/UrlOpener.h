#pragma once

#include <QUrl>

namespace tarrow {

// Opens web addresses in the user's default browser.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // False when nothing could take the address.
    virtual bool open(const QUrl& url) = 0;
};

} // namespace tarrow
