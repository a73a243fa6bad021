#include "platform/foundation/NotificationCenter.h"

#include <QMutexLocker>
#include <algorithm>

namespace tarrow {

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

quint64 NotificationCenter::addObserver(const QString& name, QObject* context, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    const quint64 token = m_next++;
    m_entries.push_back({token, name, context, context != nullptr, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(quint64 token)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_entries, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    std::vector<std::pair<quint64, Handler>> handlers;
    {
        QMutexLocker lock(&m_mutex);
        std::erase_if(m_entries, [](const Entry& e) { return e.hasContext && e.context.isNull(); });
        for (const auto& e : m_entries)
            if (e.name == name) handlers.emplace_back(e.token, e.handler);
    }
    // Outside the lock: a handler may add or remove observers or post again. An observer removed
    // (or whose context died) by an earlier handler of this post is skipped.
    for (const auto& [token, handler] : handlers) {
        if (!isRegistered(token)) continue;
        handler(userInfo);
    }
    Q_EMIT posted(name, userInfo);
}

bool NotificationCenter::isRegistered(quint64 token)
{
    QMutexLocker lock(&m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [token](const Entry& e) {
        return e.token == token && !(e.hasContext && e.context.isNull());
    });
}

} // namespace tarrow
