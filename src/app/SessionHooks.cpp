/*
 * Adapts two stores to the account layer's small interfaces and registers them. ChangelogSink
 * passes fetched release notes to the changelog store. TranscriptStoreView forwards the transcript
 * store's list, its loaded flag and its deletes. Both adapters are function-local statics, so the
 * raw pointers given to the session manager and the session tasks stay valid until exit.
 */
#include "app/SessionHooks.h"

#include "account/AppSessionTasks.h"
#include "account/LocalTranscripts.h"
#include "account/ReleaseNotesSink.h"
#include "account/SessionManager.h"
#include "app/SharedInstances.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "preferences/ChangelogPreferences.h"

namespace tarrow {

namespace {

class ChangelogSink final : public ReleaseNotesSink
{
public:
    explicit ChangelogSink(ChangelogPreferences& store) : m_store(store) {}

    QString lastSeenVersion() const override { return m_store.lastSeenVersion(); }

    // The unnamed second argument is ignored. The entries are copied from the vector into a QList
    // for the store.
    void setChangelogEntries(std::vector<ChangelogEntry> entries, const QString&) override
    {
        // The store checks against the running version it was made with.
        m_store.setChangelogEntries(QList<ChangelogEntry>(entries.begin(), entries.end()));
    }

private:
    ChangelogPreferences& m_store;
};

class TranscriptStoreView final : public LocalTranscripts
{
public:
    explicit TranscriptStoreView(LocalTranscriptSaver& store) : m_store(store) {}
    std::vector<TranscriptItem> transcripts() const override { return m_store.transcripts(); }
    bool isLoaded() const override { return m_store.isLoaded(); }
    // The deletes take their turns in the store, in the order asked.
    void deleteTranscript(const QString& id) override { m_store.deleteTranscript(id); }

private:
    LocalTranscriptSaver& m_store;
};

} // namespace

// A second call reuses the same statics and only sets the same pointers again.
void connectSessionHooks()
{
    static ChangelogSink changelog(shared<ChangelogPreferences>());
    static TranscriptStoreView transcripts(shared<LocalTranscriptSaver>());
    shared<SessionManager>().setReleaseNotesSink(&changelog);
    shared<AppSessionTasks>().setLocalTranscripts(&transcripts);
}

} // namespace tarrow
