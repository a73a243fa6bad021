/*
 * Keeps the transcript history list in step with the files on disk. Each operation takes a turn
 * from m_turns when it is called and waits for it. The file work runs on a pool thread through
 * QtConcurrent, and the list change comes back on the coroutine's thread. A TurnEnd then releases
 * the turn. A QPointer is checked after every await, so an operation whose store was destroyed
 * stops without touching members. Pool lambdas get copies of folders, paths and bytes, never the
 * object itself.
 */
#include "pipeline/LocalTranscriptSaver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>

namespace tarrow {

namespace {

// Ends the operation's turn however the operation ends, unless the store went meanwhile.
class TurnEnd
{
public:
    TurnEnd(QPointer<LocalTranscriptSaver> owner, TurnQueue& turns)
        : m_owner(std::move(owner)), m_turns(turns)
    {
    }
    // Not copyable, so a turn is finished at most once, by the one TurnEnd that owns it.
    TurnEnd(const TurnEnd&) = delete;
    TurnEnd& operator=(const TurnEnd&) = delete;
    // The destructor runs on every way out, including early co_return and exceptions. m_turns is a
    // member of the owner, so it is touched only while the owner still exists.
    ~TurnEnd()
    {
        if (m_owner) m_turns.finish();
    }

private:
    QPointer<LocalTranscriptSaver> m_owner;
    TurnQueue& m_turns;
};

// Carries both the erase counts and the reloaded list out of one pool task in a single future.
struct ErasedAndLeft
{
    transcriptfiles::Erased erased;
    transcriptfiles::Loaded left;
};

} // namespace

LocalTranscriptSaver::LocalTranscriptSaver(Folders folders, Clock& clock, ToastFunction toast,
                                           QObject* parent)
    : QObject(parent), m_folders(std::move(folders)), m_clock(clock), m_toast(std::move(toast))
{
    // The folder is created before the load, so listing it can find it.
    fileio::makePrivateDirectory(m_folders.transcripts);
    // Takes the first turn: every operation called from now on lands after the load.
    loadTranscripts();
}

// The whole list is replaced and one transcriptsChanged signal is sent per change.
void LocalTranscriptSaver::setTranscripts(std::vector<TranscriptItem> items)
{
    m_transcripts = std::move(items);
    Q_EMIT transcriptsChanged();
}

QCoro::Task<> LocalTranscriptSaver::loadTranscripts()
{
    QPointer<LocalTranscriptSaver> self(this);
    // The turn is taken synchronously, before the first suspension, so turns are ordered by call
    // order rather than by when each coroutine resumes.
    auto turn = m_turns.take();
    co_await turn;
    TurnEnd end(self, m_turns);
    // Folders and the current time are copied so the pool thread never reads members.
    const Folders folders = m_folders;
    const QDateTime now = m_clock.now();
    using Items = std::vector<TranscriptItem>;
    // Handed over by pointer: the future gives out copies, and copying thousands of items would
    // stall the main thread again.
    QFuture<std::optional<QStringList>> listing =
        QtConcurrent::run([folders] { return transcriptfiles::listNewestFirst(folders); });
    const std::optional<QStringList> names = co_await listing;
    // If the store was destroyed during the listing, the operation stops; TurnEnd then skips
    // finish.
    if (!self) co_return;
    std::shared_ptr<Items> items;
    if (names) {
        // An empty history shows the most recent transcripts first, while the rest is read.
        QStringList rest = *names;
        // Example: an empty list and 250 names lead to the 100 newest being read and shown first.
        // The other 150 are read next and merged. A non-empty list, or 100 names or fewer, takes a
        // single read.
        if (m_transcripts.empty() && rest.size() > kFirstBatch) {
            const QStringList first = rest.mid(0, kFirstBatch);
            rest = rest.mid(kFirstBatch);
            QFuture<std::shared_ptr<Items>> readingFirst = QtConcurrent::run([folders, first, now] {
                return std::make_shared<Items>(transcriptfiles::read(folders, first, now));
            });
            items = co_await readingFirst;
            if (!self) co_return;
            // An empty first batch publishes nothing, so the list is not set twice to empty.
            if (!items->empty()) setTranscripts(*items);
        }
        // The first batch is joined to the rest and re-sorted by date, newest first. The stable
        // sort keeps items with equal dates in their joined order.
        QFuture<std::shared_ptr<Items>> reading = QtConcurrent::run([folders, rest, now, items] {
            auto all = std::make_shared<Items>(transcriptfiles::read(folders, rest, now));
            if (items) {
                all->insert(all->begin(), items->begin(), items->end());
                std::stable_sort(
                    all->begin(), all->end(),
                    [](const TranscriptItem& a, const TranscriptItem& b) { return a.date > b.date; });
            }
            return all;
        });
        items = co_await reading;
        if (!self) co_return;
        setTranscripts(std::move(*items));
    }
    // A folder that cannot be read publishes nothing: the list keeps what it had.
    if (!m_loaded) {
        // The flag is set once, after the first load even if the folder could not be listed, so
        // later reloads emit no loadedChanged.
        m_loaded = true;
        Q_EMIT loadedChanged();
    }
}

QCoro::Task<> LocalTranscriptSaver::migrateLegacyTranscripts()
{
    QPointer<LocalTranscriptSaver> self(this);
    auto turn = m_turns.take();
    co_await turn;
    TurnEnd end(self, m_turns);
    const Folders folders = m_folders;
    // Only files move; the list is left as it is.
    QFuture<void> moving = QtConcurrent::run([folders] { transcriptfiles::migrateLegacy(folders); });
    co_await moving;
}

QCoro::Task<> LocalTranscriptSaver::saveTranscript(SavedTranscript transcript, TranscriptItem item)
{
    // A bad id returns before taking a turn, so it never holds up the queue.
    if (!isValidId(transcript.id)) {
        tlog(QStringLiteral("Error saving transcript: the id is not a UUID"));
        co_return;
    }
    QPointer<LocalTranscriptSaver> self(this);
    auto turn = m_turns.take();
    co_await turn;
    TurnEnd end(self, m_turns);
    const QString path = transcriptfiles::fileFor(m_folders, transcript.id);
    const QByteArray bytes = json::encode(transcript.toJson());
    QFuture<QString> writing =
        QtConcurrent::run([path, bytes] { return transcriptfiles::write(path, bytes); });
    // An empty error string means the write succeeded; only then is the list changed.
    const QString error = co_await writing;
    if (!self) co_return;
    if (!error.isEmpty()) {
        tlog(QStringLiteral("Error saving transcript: ") + error);
        co_return;
    }
    // The audio is passed through the same check as loaded files before the item is listed.
    item.audioURL = transcriptfiles::checkedAudio(m_folders, item.audioURL);
    auto items = m_transcripts;
    // The new item goes to the front, keeping the list newest first.
    items.insert(items.begin(), item);
    setTranscripts(std::move(items));
}

QCoro::Task<bool> LocalTranscriptSaver::updateTranscript(QString id, QString newText)
{
    QPointer<LocalTranscriptSaver> self(this);
    auto turn = m_turns.take();
    co_await turn;
    TurnEnd end(self, m_turns);
    // Looked up in turn: an update called while the list loads finds the loaded list, and one called
    // after a delete of the same transcript finds nothing.
    const auto found =
        std::find_if(m_transcripts.begin(), m_transcripts.end(), [&](const auto& t) { return t.id == id; });
    if (found == m_transcripts.end()) {
        ToastRequest toast{QStringLiteral("Transcript Saving Error"),
                           QStringLiteral("Unable to find original transcript while updating"),
                           ToastKind::error, 3.0};
        // The toast is sent only when a toast function exists, and it is queued to the main thread
        // for 3 s.
        if (m_toast) runOnMain([t = m_toast, toast] { t(toast); });
        co_return false;
    }
    const std::size_t index = std::size_t(found - m_transcripts.begin());
    TranscriptItem updated = *found;
    updated.text = newText;
    const QString path = transcriptfiles::fileFor(m_folders, id);
    // The file is rebuilt from the whole updated item, not only from its text.
    const QByteArray bytes = json::encode(SavedTranscript::from(updated).toJson());
    QFuture<QString> writing =
        QtConcurrent::run([path, bytes] { return transcriptfiles::write(path, bytes); });
    const QString error = co_await writing;
    if (!self) co_return false;
    if (!error.isEmpty()) {
        tlog(QStringLiteral("Error updating transcript: ") + error);
        co_return false;
    }
    // Nothing else changed the list during this turn, so the item is still at its place.
    auto items = m_transcripts;
    items[index] = updated;
    setTranscripts(std::move(items));
    co_return true;
}

QCoro::Task<> LocalTranscriptSaver::deleteTranscript(QString id)
{
    if (!isValidId(id)) {
        tlog(QStringLiteral("Error deleting transcript: the id is not a UUID"));
        co_return;
    }
    QPointer<LocalTranscriptSaver> self(this);
    auto turn = m_turns.take();
    co_await turn;
    TurnEnd end(self, m_turns);
    std::optional<QString> recording;
    const auto found =
        std::find_if(m_transcripts.begin(), m_transcripts.end(), [&](const auto& t) { return t.id == id; });
    if (found != m_transcripts.end() && found->audioURL) {
        // Listed items only carry audio inside the recordings folder.
        const QString audio = found->audioURL->toLocalFile();
        // The recording is deleted only if its path lies inside the recordings folder; otherwise
        // only the JSON file is removed.
        if (fileio::isInside(audio, m_folders.recordings)) recording = audio;
    }
    const QString path = transcriptfiles::fileFor(m_folders, id);
    QFuture<QString> removing = QtConcurrent::run(
        [folders = m_folders, path, recording] { return transcriptfiles::remove(folders, path, recording); });
    const QString error = co_await removing;
    if (!self) co_return;
    if (!error.isEmpty()) {
        tlog(QStringLiteral("Error deleting transcript: ") + error);
        co_return;
    }
    // Every list entry with this id is dropped, and only after the files went.
    auto items = m_transcripts;
    items.erase(std::remove_if(items.begin(), items.end(), [&](const auto& t) { return t.id == id; }),
                items.end());
    setTranscripts(std::move(items));
}

QCoro::Task<LocalTranscriptSaver::DeleteAllResult>
LocalTranscriptSaver::deleteAllTranscripts(bool alsoRecordings)
{
    QPointer<LocalTranscriptSaver> self(this);
    auto turn = m_turns.take();
    co_await turn;
    TurnEnd end(self, m_turns);
    const Folders folders = m_folders;
    const QDateTime now = m_clock.now();
    // Erasing and any reload run together on the pool thread, so the list published below matches
    // what is left on disk.
    QFuture<ErasedAndLeft> erasing = QtConcurrent::run([folders, alsoRecordings, now] {
        ErasedAndLeft out;
        out.erased = transcriptfiles::eraseAll(folders, alsoRecordings);
        // What would not go stays listed; when everything went there is nothing to read.
        if (out.erased.failed > 0)
            out.left = transcriptfiles::load(folders, now);
        else
            out.left.listed = true;
        return out;
    });
    ErasedAndLeft done = co_await erasing;
    // The counts are built before the destruction check, so a caller still learns them if the
    // store is gone.
    DeleteAllResult result{done.erased.removed, done.erased.failed};
    if (!self) co_return result;
    // If the reload could not list the folder, the list keeps what it had.
    if (done.left.listed) setTranscripts(std::move(done.left.items));
    co_return result;
}

QCoro::Task<cancelledrecordings::Swept> LocalTranscriptSaver::sweepCancelledRecordings(QDateTime markedBefore)
{
    QPointer<LocalTranscriptSaver> self(this);
    auto turn = m_turns.take();
    co_await turn;
    TurnEnd end(self, m_turns);
    // The audio paths of listed transcripts are collected on this thread and canonicalized on the
    // pool thread. A path that no longer resolves becomes empty and is not kept.
    QSet<QString> kept;
    for (const TranscriptItem& item : m_transcripts)
        if (item.audioURL) kept.insert(item.audioURL->toLocalFile());
    const QString folder = m_folders.recordings;
    QFuture<cancelledrecordings::Swept> sweeping = QtConcurrent::run([folder, kept, markedBefore] {
        QSet<QString> canonical;
        for (const QString& path : kept)
            if (const QString resolved = QFileInfo(path).canonicalFilePath(); !resolved.isEmpty())
                canonical.insert(resolved);
        return cancelledrecordings::sweep(folder, canonical, markedBefore);
    });
    const cancelledrecordings::Swept swept = co_await sweeping;
    // Recordings that would not delete are only logged; the counts are returned either way.
    if (swept.failed > 0)
        tlog(
            QStringLiteral("%1 cancelled recordings of earlier runs could not be deleted").arg(swept.failed));
    co_return swept;
}

} // namespace tarrow
