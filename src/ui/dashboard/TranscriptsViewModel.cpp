/*
 * Keeps a copy of the store's transcript list and exposes its first rows through a paged
 * TranscriptListModel. Store signals arrive queued in storeChanged. The first loaded list resets
 * paging to one page; later lists are synced into the loaded rows without losing the user's place.
 * loadMoreContent appends one page at a time. retranscribe runs the pipeline's Retranscriber
 * behind a cooldown, marks the row as loading meanwhile and reports failures as toasts.
 */
#include "ui/dashboard/TranscriptsViewModel.h"

#include "account/SessionManager.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Errors.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QPointer>
#include <QThread>

namespace tarrow {

TranscriptsViewModel::TranscriptsViewModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_paginated(this)
{
    // Queued, so storeChanged always runs on a later turn of this object's event loop, never
    // inside the store's own emission.
    connect(&m_services.store, &LocalTranscriptSaver::transcriptsChanged, this,
            &TranscriptsViewModel::storeChanged, Qt::QueuedConnection);
    connect(&m_services.store, &LocalTranscriptSaver::loadedChanged, this,
            &TranscriptsViewModel::storeChanged, Qt::QueuedConnection);
    // While the store still reads its folder the page shows its loading state, not "no transcripts".
    m_isLoadingMore = !m_services.store.isLoaded();
    // The current list arrives at the next turn of the main loop, like every later one.
    QMetaObject::invokeMethod(this, &TranscriptsViewModel::storeChanged, Qt::QueuedConnection);
}

void TranscriptsViewModel::storeChanged()
{
    // Nothing is read until the store has loaded, so the loading state set in the constructor
    // lasts until then.
    if (!m_services.store.isLoaded()) return;
    const auto& list = m_services.store.transcripts();
    // Only the first loaded list resets paging; every later list goes through the sync below.
    if (!m_received) {
        m_received = true;
        m_transcripts = list;
        Q_EMIT transcriptsChanged();
        resetPagination();
        return;
    }
    // The user's place is kept: every row loaded before stays loaded, with whatever came in above
    // it, and only rows that changed are touched. Only the loaded rows are looked at, not the
    // whole history.
    const auto& loaded = m_paginated.items();
    QSet<QString> loadedIds;
    loadedIds.reserve(qsizetype(loaded.size()));
    for (const auto& item : loaded)
        loadedIds.insert(item.id);
    size_t keep = 0;
    qsizetype found = 0;
    // keep ends up one past the lowest loaded row in the new list; the scan stops once every
    // loaded id has been found.
    for (size_t i = 0; i < list.size() && found < loadedIds.size(); ++i)
        if (loadedIds.contains(list[i].id)) {
            ++found;
            keep = i + 1;
        }
    // With ten rows loaded and two new transcripts on top, the old rows sit at 2 to 11, so keep is
    // 12. When all loaded rows are gone, keep falls back to the old row count. It is never below a
    // page while the list holds one.
    keep = std::max({keep, std::min(loaded.size(), list.size()), std::min(size_t(pageSize), list.size())});
    const bool countChanged = list.size() != m_transcripts.size();
    m_transcripts = list;
    if (countChanged) Q_EMIT transcriptsChanged();
    const int rowsBefore = m_paginated.rowCount();
    m_paginated.sync(m_transcripts.begin(), m_transcripts.begin() + qsizetype(keep));
    const bool more = keep < m_transcripts.size();
    // Nothing the view shows has changed, so no signal is sent.
    if (rowsBefore == m_paginated.rowCount() && more == m_hasMoreContent && !m_isLoadingMore) return;
    m_hasMoreContent = more;
    m_isLoadingMore = false;
    Q_EMIT paginationChanged();
}

void TranscriptsViewModel::resetPagination()
{
    // Re-posts itself to the object's thread, so the list model is changed only on that thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &TranscriptsViewModel::resetPagination, Qt::QueuedConnection);
        return;
    }
    m_paginated.clear();
    m_hasMoreContent = true;
    m_isLoadingMore = false;
    loadMoreContent();
}

void TranscriptsViewModel::loadMoreContent()
{
    if (m_isLoadingMore || !m_hasMoreContent) return;
    m_isLoadingMore = true;
    const size_t start = size_t(m_paginated.rowCount());
    const size_t end = std::min(start + pageSize, m_transcripts.size());
    if (start < m_transcripts.size())
        m_paginated.append(m_transcripts.begin() + qsizetype(start), m_transcripts.begin() + qsizetype(end));
    // Computed from start, not end: with 25 transcripts and 10 rows loaded, the next page is rows
    // 10 to 19, and more remains since 20 < 25.
    m_hasMoreContent = start + pageSize < m_transcripts.size();
    m_isLoadingMore = false;
    Q_EMIT paginationChanged();
}

std::optional<TranscriptItem> TranscriptsViewModel::find(const QString& id) const
{
    for (const auto& t : m_transcripts)
        if (t.id == id) return t;
    return std::nullopt;
}

void TranscriptsViewModel::toast(ToastRequest request)
{
    queueToast(m_services.toast, std::move(request), this);
}

void TranscriptsViewModel::retranscribeId(const QString& id)
{
    if (auto t = find(id)) retranscribe(*t);
}

QCoro::Task<> TranscriptsViewModel::retranscribe(TranscriptItem transcript)
{
    const qint64 nowMs = m_services.clock.elapsedMs();
    if (m_lastRetranscribeMs && nowMs - *m_lastRetranscribeMs < retranscribeIntervalMs) {
        // The wait is shown in whole seconds, rounded up, so it never reads "0 seconds".
        const qint64 remainingMs = retranscribeIntervalMs - (nowMs - *m_lastRetranscribeMs);
        // Last run at 5000 ms and now 5300 ms leaves 700 ms, which is shown as 1 second.
        const qint64 seconds = (remainingMs + 999) / 1000;
        toast({QStringLiteral("Retranscribe Cooldown"),
               QStringLiteral("Please wait %1 seconds before retranscribing again").arg(seconds),
               ToastKind::error, 3.0});
        co_return;
    }
    if (!transcript.audioURL) {
        toast({QStringLiteral("Unable to locate audio file"),
               QStringLiteral("Please try retranscribing again."), ToastKind::error, 3.0});
        ErrorLogEntry entry;
        entry.id = QUuid::createUuid();
        entry.sessionId = m_services.session.sessionId();
        if (const auto& user = m_services.session.currentUser()) entry.userId = user->id;
        entry.timestamp = m_services.clock.now();
        entry.error = QStringLiteral("Unable to locate the audio file in retranscribe");
        if (m_services.errorLog) m_services.errorLog(std::move(entry));
        co_return;
    }
    const QString id = transcript.id;
    m_loadingIds.insert(id);
    m_paginated.setLoadingIds(m_loadingIds);
    // The cooldown starts only once a re-transcription actually begins; neither early return above
    // starts it.
    m_lastRetranscribeMs = nowMs;

    QPointer<TranscriptsViewModel> self(this);
    std::optional<QString> failure;
    try {
        if (!m_services.retranscriber)
            throw RuntimeError(QStringLiteral("Re-transcription is not available."));
        // A local copy lives in this coroutine's frame across the await, independent of
        // m_services.
        Retranscriber run = m_services.retranscriber;
        auto task = run(std::move(transcript));
        co_await std::move(task);
    } catch (const std::exception& e) {
        failure = describeError(e);
    }
    // The view model may be destroyed during the await; in that case the loading ids and the toast
    // are skipped.
    if (!self) co_return;
    m_loadingIds.remove(id);
    m_paginated.setLoadingIds(m_loadingIds);
    if (failure)
        toast({QStringLiteral("Retranscription Error"),
               QStringLiteral("Failed to transcribe (%1)").arg(*failure), ToastKind::error, 3.0});
}

void TranscriptsViewModel::copyToClipboard(const QString& text)
{
    m_services.pasteboard.clear();
    // The text goes on the clipboard as UTF-8 plain text, after the old content is cleared.
    m_services.pasteboard.setContent({{PasteboardType::plainText, text.toUtf8()}});
    toast({QStringLiteral("Copied to clipboard"), QStringLiteral("Paste your transcript anywhere!"),
           ToastKind::success, 2.0});
}

void TranscriptsViewModel::copyTranscript(const QString& id)
{
    if (auto t = find(id)) copyToClipboard(t->text);
}

void TranscriptsViewModel::deleteTranscript(const QString& id)
{
    // The row disappears when the store signals its change and storeChanged syncs the loaded rows.
    m_services.store.deleteTranscript(id);
}

} // namespace tarrow
