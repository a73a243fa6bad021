#include "pipeline/LocalTranscriptSaver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace tarrow {

namespace {
QStringList listEntries(const QString& folder, bool jsonOnly, bool* ok)
{
    QDir dir(folder);
    *ok = dir.exists() && dir.isReadable();
    if (!*ok) return {};
    QStringList names = dir.entryList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    if (jsonOnly)
        names.erase(
            std::remove_if(names.begin(), names.end(),
                           [](const QString& n) { return QFileInfo(n).suffix() != QLatin1String("json"); }),
            names.end());
    return names;
}
} // namespace

LocalTranscriptSaver::LocalTranscriptSaver(Folders folders, Clock& clock, ToastFunction toast,
                                           QObject* parent)
    : QObject(parent), m_folders(std::move(folders)), m_clock(clock), m_toast(std::move(toast))
{
    fileio::makePrivateDirectory(m_folders.transcripts);
    loadTranscripts();
}

bool LocalTranscriptSaver::isValidId(const QString& id)
{
    return id.size() == 36 && !json::parseUuid(id).isNull();
}

QString LocalTranscriptSaver::fileFor(const QString& id) const
{
    return QDir(m_folders.transcripts).filePath(id + QStringLiteral(".json"));
}

std::optional<QUrl> LocalTranscriptSaver::checkedAudio(const std::optional<QUrl>& url) const
{
    if (!url) return std::nullopt;
    if (!url->isLocalFile() || !fileio::isInside(url->toLocalFile(), m_folders.recordings)) {
        tlog(QStringLiteral("Transcript audio outside the recordings folder ignored"));
        return std::nullopt;
    }
    return url;
}

void LocalTranscriptSaver::setTranscripts(std::vector<TranscriptItem> items)
{
    m_transcripts = std::move(items);
    Q_EMIT transcriptsChanged();
}

TranscriptItem LocalTranscriptSaver::loadTranscriptFile(const QString& path) const
{
    const auto bytes = fileio::readAll(path);
    if (!bytes)
        throw RuntimeError(
            QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(path).fileName()));
    const auto parsed = json::tryDecode(*bytes);
    if (!parsed)
        throw RuntimeError(
            QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    const SavedTranscript saved = SavedTranscript::fromJson(*parsed);
    if (!isValidId(saved.id)) throw RuntimeError(QStringLiteral("The transcript id is not a UUID."));
    TranscriptItem item;
    item.id = saved.id;
    item.text = saved.text;
    item.audioURL = checkedAudio(saved.audioURL);
    item.recordingDuration = saved.recordingDuration;
    if (saved.date) {
        item.date = *saved.date;
    } else {
        const QDateTime born = QFileInfo(path).birthTime();
        item.date = born.isValid() ? born.toUTC() : m_clock.now();
    }
    return item;
}

void LocalTranscriptSaver::loadTranscripts()
{
    bool ok = false;
    const QStringList names = listEntries(m_folders.transcripts, true, &ok);
    if (!ok) {
        tlog(QStringLiteral("Error loading transcripts: The folder “Transcripts” doesn’t exist."));
        return;
    }
    std::vector<TranscriptItem> items;
    for (const QString& name : names) {
        try {
            items.push_back(loadTranscriptFile(QDir(m_folders.transcripts).filePath(name)));
        } catch (const std::exception& e) {
            // One bad file must not hide the rest of the history.
            tlog(QStringLiteral("Error loading transcripts: %1 (%2 skipped)").arg(describeError(e), name));
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const TranscriptItem& a, const TranscriptItem& b) { return a.date > b.date; });
    setTranscripts(std::move(items));
}

QCoro::Task<> LocalTranscriptSaver::saveTranscript(SavedTranscript transcript, TranscriptItem item)
{
    if (!isValidId(transcript.id)) {
        tlog(QStringLiteral("Error saving transcript: the id is not a UUID"));
        co_return;
    }
    const QString path = fileFor(transcript.id);
    const QByteArray bytes = json::encode(transcript.toJson());
    QPointer<LocalTranscriptSaver> self(this);
    QFuture<QString> written =
        QtConcurrent::run([path, bytes] { return fileio::writeAtomically(path, bytes); });
    QString error = co_await written;
    if (!self) co_return;
    if (!error.isEmpty()) {
        tlog(QStringLiteral("Error saving transcript: ") + error);
        co_return;
    }
    item.audioURL = checkedAudio(item.audioURL);
    runOnMainNow(
        [this, item] {
            auto items = m_transcripts;
            items.insert(items.begin(), item);
            setTranscripts(std::move(items));
        },
        this);
}

bool LocalTranscriptSaver::updateTranscript(const QString& id, const QString& newText)
{
    auto it =
        std::find_if(m_transcripts.begin(), m_transcripts.end(), [&](const auto& t) { return t.id == id; });
    if (it == m_transcripts.end()) {
        ToastRequest toast{QStringLiteral("Transcript Saving Error"),
                           QStringLiteral("Unable to find original transcript while updating"),
                           ToastKind::error, 3.0};
        if (m_toast) runOnMain([t = m_toast, toast] { t(toast); });
        return false;
    }
    TranscriptItem updated = *it;
    updated.text = newText;
    const QString error =
        fileio::writeAtomically(fileFor(id), json::encode(SavedTranscript::from(updated).toJson()));
    if (!error.isEmpty()) {
        tlog(QStringLiteral("Error updating transcript: ") + error);
        return false;
    }
    auto items = m_transcripts;
    items[std::size_t(it - m_transcripts.begin())] = updated;
    setTranscripts(std::move(items));
    return true;
}

void LocalTranscriptSaver::deleteTranscript(const QString& id)
{
    if (!isValidId(id)) {
        tlog(QStringLiteral("Error deleting transcript: the id is not a UUID"));
        return;
    }
    QFile file(fileFor(id));
    if (!file.remove()) {
        tlog(QStringLiteral("Error deleting transcript: ") + file.errorString());
        return;
    }
    auto it =
        std::find_if(m_transcripts.begin(), m_transcripts.end(), [&](const auto& t) { return t.id == id; });
    if (it != m_transcripts.end() && it->audioURL) {
        // Listed items only carry audio inside the recordings folder.
        const QString audio = it->audioURL->toLocalFile();
        if (fileio::isInside(audio, m_folders.recordings)) QFile::remove(audio);
    }
    auto items = m_transcripts;
    items.erase(std::remove_if(items.begin(), items.end(), [&](const auto& t) { return t.id == id; }),
                items.end());
    setTranscripts(std::move(items));
}

void LocalTranscriptSaver::deleteAllTranscripts()
{
    bool ok = false;
    const QStringList names = listEntries(m_folders.transcripts, false, &ok);
    if (!ok) {
        tlog(QStringLiteral("Error clearing all transcripts: The folder “Transcripts” doesn’t exist."));
        return;
    }
    for (const QString& name : names) {
        const QString path = QDir(m_folders.transcripts).filePath(name);
        const bool removed = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (!removed) {
            tlog(QStringLiteral("Error clearing all transcripts: “%1” couldn’t be removed.").arg(name));
            return;
        }
    }
    setTranscripts({});
}

void LocalTranscriptSaver::migrateLegacyTranscripts()
{
    if (!m_folders.legacy || !QFileInfo::exists(*m_folders.legacy)) return;
    bool ok = false;
    const QStringList names = listEntries(*m_folders.legacy, true, &ok);
    if (!ok) {
        tlog(QStringLiteral("Error during transcript migration: The folder “Transcripts” couldn’t be read."));
        return;
    }
    for (const QString& name : names) {
        const QString source = QDir(*m_folders.legacy).filePath(name);
        const QString destination = QDir(m_folders.transcripts).filePath(name);
        if (QFileInfo::exists(destination)) continue;
        QFile file(source);
        // rename never replaces an existing file, so a file that appeared meanwhile is kept too.
        if (file.rename(destination))
            tlog(QStringLiteral("Migrated transcript file: ") + name);
        else
            tlog(QStringLiteral("Failed to migrate file %1: %2").arg(name, file.errorString()));
    }
    const QStringList left = listEntries(*m_folders.legacy, false, &ok);
    if (ok && left.isEmpty()) QDir().rmdir(*m_folders.legacy);
}

} // namespace tarrow
