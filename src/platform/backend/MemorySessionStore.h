#pragma once

#include "platform/backend/SessionStore.h"

namespace tarrow {

// Keeps the session for the life of the object only: the keyring fallback, and the fake in tests.
class MemorySessionStore final : public SessionStore
{
public:
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<> save(QByteArray session) override;
    QCoro::Task<> clear() override;

    const std::optional<QByteArray>& value() const { return m_value; }
    int saveCount() const { return m_saves; }

private:
    std::optional<QByteArray> m_value;
    int m_saves = 0;
};

} // namespace tarrow
