#pragma once

#include "platform/backend/MemorySessionStore.h"

#include <QString>

namespace tarrow {

// The session in the user's keyring (Secret Service through QtKeychain). When no keyring answers,
// the session stays in memory for this run and is never written anywhere else.
class KeychainSessionStore final : public SessionStore
{
public:
    explicit KeychainSessionStore(QString service = QStringLiteral("TarrowMac"),
                                  QString key = QStringLiteral("backend.auth.session"));

    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<> save(QByteArray session) override;
    QCoro::Task<> clear() override;

    // True once a keyring call failed and the memory fallback took over.
    bool usingFallback() const { return m_fallback; }

private:
    QString m_service;
    QString m_key;
    bool m_fallback = false;
    MemorySessionStore m_memory;
};

} // namespace tarrow
