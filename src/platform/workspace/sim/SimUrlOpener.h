#pragma once

#include "platform/workspace/UrlOpener.h"

#include <QList>

namespace tarrow {

// Records what would have been opened; can be told to refuse.
class SimUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl& url) override
    {
        m_opened << url;
        return m_accept;
    }

    const QList<QUrl>& opened() const { return m_opened; }
    void setAccept(bool accept) { m_accept = accept; }

private:
    QList<QUrl> m_opened;
    bool m_accept = true;
};

} // namespace tarrow
