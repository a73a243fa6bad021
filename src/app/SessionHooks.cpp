#include "app/SessionHooks.h"

#include "account/AppSessionTasks.h"
#include "account/LocalTranscripts.h"
#include "account/ReleaseNotesSink.h"
#include "account/SessionManager.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/foundation/Logger.h"
#include "preferences/ChangelogPreferences.h"

namespace tarrow {

namespace {

class ChangelogSink final : public ReleaseNotesSink
{
public:
    explicit ChangelogSink(ChangelogPreferences& store) : m_store(store) {}

    QString lastSeenVersion() const override { return m_store.lastSeenVersion(); }

    void setChangelogEntries(std::vector<ReleaseNoteRow> rows, const QString&) override
    {
        // The store checks against the running version it was made with.
        QList<ChangelogEntry> entries;
        entries.reserve(qsizetype(rows.size()));
        for (const ReleaseNoteRow& row : rows) {
            try {
                entries.append(ChangelogEntry::fromJson(row.raw));
            } catch (const std::exception& e) {
                // The fetch already accepted the reply; one row the store cannot take is skipped.
                tlog(QStringLiteral("Skipping release notes row: %1").arg(QString::fromUtf8(e.what())));
            }
        }
        m_store.setChangelogEntries(std::move(entries));
    }

private:
    ChangelogPreferences& m_store;
};

class TranscriptStoreView final : public LocalTranscripts
{
public:
    explicit TranscriptStoreView(LocalTranscriptSaver& store) : m_store(store) {}
    std::vector<TranscriptItem> transcripts() const override { return m_store.transcripts(); }
    void deleteTranscript(const QString& id) override { m_store.deleteTranscript(id); }

private:
    LocalTranscriptSaver& m_store;
};

} // namespace

void connectSessionHooks()
{
    static ChangelogSink changelog(ChangelogPreferences::shared());
    static TranscriptStoreView transcripts(LocalTranscriptSaver::shared());
    SessionManager::shared().setReleaseNotesSink(&changelog);
    AppSessionTasks::shared().setLocalTranscripts(&transcripts);
}

} // namespace tarrow
