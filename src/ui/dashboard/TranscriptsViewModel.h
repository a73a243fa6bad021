/*
 * Declares the history view model. It holds a Services bundle of store, pasteboard, session and
 * clock references plus three callables, a copy of the transcript list, and the paged list model
 * over the list's first rows. It also keeps the ids and the timestamp that drive re-transcription.
 */
#pragma once

#include "account/ErrorLogEntry.h"
#include "account/ToastFunction.h"
#include "models/TranscriptItem.h"
#include "ui/dashboard/TranscriptListModel.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tarrow {

class Clock;
class LocalTranscriptSaver;
class Pasteboard;
class SessionManager;

// The history list: the store's transcripts handed out ten at a time, re-transcription with a
// one-second cooldown, copy and delete.
class TranscriptsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's model factory")
    Q_PROPERTY(int transcriptCount READ transcriptCount NOTIFY transcriptsChanged)
    Q_PROPERTY(TranscriptListModel* paginatedTranscripts READ paginatedTranscripts CONSTANT)
    Q_PROPERTY(int paginatedCount READ paginatedCount NOTIFY paginationChanged)
    Q_PROPERTY(bool hasMoreContent READ hasMoreContent NOTIFY paginationChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY paginationChanged)

public:
    static constexpr int pageSize = 10;
    static constexpr qint64 retranscribeIntervalMs = 1000;

    // The pipeline's re-transcription of one saved transcript; throws on failure.
    using Retranscriber = std::function<QCoro::Task<>(TranscriptItem)>;
    using ErrorLog = std::function<void(ErrorLogEntry)>;

    // The references are held for the view model's whole life, so the objects behind them must
    // outlive it.
    struct Services
    {
        LocalTranscriptSaver& store;
        Pasteboard& pasteboard;
        SessionManager& session;
        Clock& clock;
        // May be empty; retranscribe then shows its failure toast with "Re-transcription is not
        // available."
        Retranscriber retranscriber;
        ToastFunction toast;
        // May be empty; the missing-audio entry is then dropped.
        ErrorLog errorLog;
    };

    explicit TranscriptsViewModel(Services services, QObject* parent = nullptr);

    const std::vector<TranscriptItem>& transcripts() const { return m_transcripts; }
    int transcriptCount() const { return int(m_transcripts.size()); }
    TranscriptListModel* paginatedTranscripts() { return &m_paginated; }
    int paginatedCount() const { return m_paginated.rowCount(); }
    bool hasMoreContent() const { return m_hasMoreContent; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    const QSet<QString>& loadingTranscriptIds() const { return m_loadingIds; }

    Q_INVOKABLE void loadMoreContent();
    void resetPagination();
    QCoro::Task<> retranscribe(TranscriptItem transcript);
    Q_INVOKABLE void retranscribeId(const QString& id);
    Q_INVOKABLE void copyToClipboard(const QString& text);
    Q_INVOKABLE void copyTranscript(const QString& id);
    // A confirmed delete; the list follows through the store.
    Q_INVOKABLE void deleteTranscript(const QString& id);

Q_SIGNALS:
    void transcriptsChanged();
    void paginationChanged();

private:
    void storeChanged();
    std::optional<TranscriptItem> find(const QString& id) const;
    void toast(ToastRequest request);

    Services m_services;
    std::vector<TranscriptItem> m_transcripts;
    // Whether a loaded list has arrived; storeChanged uses it to choose between a reset and a
    // sync.
    bool m_received = false;
    TranscriptListModel m_paginated;
    // Starts true so the first loadMoreContent is not refused.
    bool m_hasMoreContent = true;
    // True from construction while the store is still loading, which the page shows as its loading
    // state.
    bool m_isLoadingMore = false;
    QSet<QString> m_loadingIds;
    // The Clock::elapsedMs value of the last started re-transcription; it stays empty until the
    // first one, so no cooldown applies before then.
    std::optional<qint64> m_lastRetranscribeMs;
};

} // namespace tarrow
