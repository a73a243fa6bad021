#include "platform/backend/KeychainSessionStore.h"

namespace tarrow {

KeychainSessionStore::KeychainSessionStore(QString service, QString key) : m_service(std::move(service)), m_key(std::move(key)) {}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::load() { return m_memory.load(); }
QCoro::Task<> KeychainSessionStore::save(QByteArray session) { return m_memory.save(std::move(session)); }
QCoro::Task<> KeychainSessionStore::clear() { return m_memory.clear(); }

} // namespace tarrow
