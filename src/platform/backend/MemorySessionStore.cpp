/*
 * Holds the session in one optional member only for this object's life; save() also counts its
 * calls so tests can check how often a session was written.
 */
#include "platform/backend/MemorySessionStore.h"

namespace tarrow {

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::load()
{
    co_return std::optional<QByteArray>(m_value);
} // a copy: co_return moves from lvalues

QCoro::Task<> MemorySessionStore::save(QByteArray session)
{
    m_value = std::move(session);
    ++m_saves;
    co_return;
}

QCoro::Task<> MemorySessionStore::clear()
{
    m_value.reset();
    co_return;
}

} // namespace tarrow
