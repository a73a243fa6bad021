#include "platform/backend/KeychainSessionStore.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace tarrow {

namespace {
template <typename JobT> QCoro::Task<QKeychain::Error> runJob(JobT& job)
{
    job.setAutoDelete(false);
    // Never the library's plaintext settings file: without a keyring the session stays in memory.
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error();
}
} // namespace

KeychainSessionStore::KeychainSessionStore(QString service, QString key)
    : m_service(std::move(service)), m_key(std::move(key))
{
}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::load()
{
    if (m_fallback) co_return co_await m_memory.load();
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(m_key);
    const auto error = co_await runJob(job);
    if (error == QKeychain::NoError) co_return job.binaryData();
    if (error == QKeychain::EntryNotFound) co_return std::nullopt;
    m_fallback = true;
    co_return co_await m_memory.load();
}

QCoro::Task<> KeychainSessionStore::save(QByteArray session)
{
    if (!m_fallback) {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(m_key);
        job.setBinaryData(session);
        if (co_await runJob(job) == QKeychain::NoError) co_return;
        m_fallback = true;
    }
    co_await m_memory.save(std::move(session));
}

QCoro::Task<> KeychainSessionStore::clear()
{
    co_await m_memory.clear();
    // Also after falling back to memory: an entry written before must not bring a signed-out
    // session back at the next start.
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(m_key);
    const auto error = co_await runJob(job);
    if (!m_fallback && error != QKeychain::NoError && error != QKeychain::EntryNotFound) m_fallback = true;
}

} // namespace tarrow
