#include "platform/backend/MemorySessionStore.h"

namespace tarrow {

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::load() {
    // A copy first: GCC 12 moves from the operand of co_return even when it is a member.
    std::optional<QByteArray> value = m_value;
    co_return value;
}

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
