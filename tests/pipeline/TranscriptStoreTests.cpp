// The transcript store: files and list, what a file from outside may steer, and the migration.
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {
const QString idA = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString idB = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");
const QString idC = QStringLiteral("CCCCCCCC-0000-4000-8000-000000000003");

class TranscriptStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folders.transcripts = root.filePath(QStringLiteral("app/Transcripts"));
        folders.recordings = root.filePath(QStringLiteral("app/Recordings"));
        folders.legacy = root.filePath(QStringLiteral("Documents/Transcripts"));
        QDir().mkpath(folders.recordings);
    }

    std::unique_ptr<LocalTranscriptSaver> makeStore()
    {
        return std::make_unique<LocalTranscriptSaver>(folders, clock,
                                                      [this](const ToastRequest& t) { toasts.push_back(t); });
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QString recording(const QString& name)
    {
        const QString path = QDir(folders.recordings).filePath(name);
        write(path, "OggS");
        return path;
    }

    QByteArray fileJson(const QString& id, const QString& text, double date, const QString& audio = {})
    {
        QByteArray j = "{\"id\":\"" + id.toUtf8() + "\",\"text\":\"" + text.toUtf8() +
                       "\",\"date\":" + QByteArray::number(date);
        if (!audio.isEmpty()) j += ",\"audioURL\":\"" + QUrl::fromLocalFile(audio).toString().toUtf8() + "\"";
        return j + "}";
    }

    void save(LocalTranscriptSaver& store, const QString& id, const QString& text,
              std::optional<QString> audio, double date)
    {
        TranscriptItem item{id, text, audio ? std::optional<QUrl>(QUrl::fromLocalFile(*audio)) : std::nullopt,
                            json::fromReferenceSeconds(date), 3.5};
        test::runTask(store.saveTranscript(SavedTranscript::from(item), item));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QStringList ids(const LocalTranscriptSaver& store) const
    {
        QStringList out;
        for (const auto& t : store.transcripts())
            out << t.id;
        return out;
    }

    QTemporaryDir root;
    LocalTranscriptSaver::Folders folders;
    VirtualClock clock;
    LogCapture log;
    std::vector<ToastRequest> toasts;
};
} // namespace

TEST_F(TranscriptStoreTest, SavedTranscriptsAreListedNewestFirstAndReloadIdentically)
{
    auto store = makeStore();
    EXPECT_TRUE(QFileInfo(folders.transcripts).isDir());
    const QString audio = recording(QStringLiteral("recording_1.opus"));
    save(*store, idA, QStringLiteral("first"), audio, 1000);
    save(*store, idB, QStringLiteral("second"), std::nullopt, 3000);
    EXPECT_EQ(ids(*store), (QStringList{idB, idA}));

    // All five keys of a full record are written, in the file's own form.
    const auto bytes = fileio::readAll(QDir(folders.transcripts).filePath(idA + ".json"));
    ASSERT_TRUE(bytes);
    const Json j = json::decode(*bytes);
    EXPECT_EQ(j["id"], idA.toStdString());
    EXPECT_EQ(j["audioURL"], QUrl::fromLocalFile(audio).toString().toStdString());
    EXPECT_EQ(j["date"].get<double>(), 1000.0);
    EXPECT_EQ(j["recordingDuration"].get<double>(), 3.5);

    auto reloaded = makeStore();
    ASSERT_EQ(ids(*reloaded), (QStringList{idB, idA}));
    EXPECT_EQ(reloaded->transcripts()[1], store->transcripts()[1]);
}

TEST_F(TranscriptStoreTest, UnreadableOrForeignFilesAreSkippedNotTrusted)
{
    const QString inside = recording(QStringLiteral("r.opus"));
    write(QDir(folders.transcripts).filePath(idA + ".json"), fileJson(idA, "good", 10, inside));
    write(QDir(folders.transcripts).filePath(idB + ".json"), "{not json");
    write(QDir(folders.transcripts).filePath("x.json"), fileJson("../../escape", "bad id", 20));
    write(QDir(folders.transcripts).filePath(idC + ".json"),
          fileJson(idC, "outside audio", 30, root.filePath("elsewhere.opus")));
    write(QDir(folders.transcripts).filePath("notes.txt"), "ignored");
    write(QDir(folders.transcripts).filePath("wrong.json"), "{\"id\":\"" + idB.toUtf8() + "\",\"text\":5}");

    auto store = makeStore();
    EXPECT_EQ(ids(*store), (QStringList{idC, idA}));
    EXPECT_FALSE(store->transcripts()[0].audioURL) << "audio outside Recordings counts as no recording";
    EXPECT_TRUE(store->transcripts()[1].audioURL);
    EXPECT_TRUE(log.contains("Error loading transcripts: "));

    // Deleting the transcript with foreign audio leaves that file alone.
    write(root.filePath("elsewhere.opus"), "keep");
    store->deleteTranscript(idC);
    EXPECT_TRUE(QFile::exists(root.filePath("elsewhere.opus")));
    // Ids that are no UUID never name a file to delete.
    store->deleteTranscript(QStringLiteral("../Recordings/r"));
    EXPECT_TRUE(QFile::exists(inside));
}

TEST_F(TranscriptStoreTest, FileWithoutDateIsDatedByTheFileSystem)
{
    write(QDir(folders.transcripts).filePath(idA + ".json"),
          "{\"id\":\"" + idA.toUtf8() + "\",\"text\":\"t\",\"extra\":1}");
    auto store = makeStore();
    ASSERT_EQ(store->transcripts().size(), 1u);
    EXPECT_TRUE(store->transcripts()[0].date.isValid());
}

TEST_F(TranscriptStoreTest, UpdateReplacesTextAndKeepsTheRest)
{
    auto store = makeStore();
    const QString audio = recording(QStringLiteral("r.opus"));
    save(*store, idA, QStringLiteral("old"), audio, 500);
    const TranscriptItem before = store->transcripts()[0];

    EXPECT_TRUE(store->updateTranscript(idA, QStringLiteral("new")));
    const TranscriptItem after = store->transcripts()[0];
    EXPECT_EQ(after.text, "new");
    EXPECT_EQ(after.date, before.date);
    EXPECT_EQ(after.audioURL, before.audioURL);
    EXPECT_EQ(after.recordingDuration, before.recordingDuration);
    EXPECT_EQ(makeStore()->transcripts()[0].text, "new");

    // Not listed (even with a file of that name): a toast, nothing written.
    write(QDir(folders.transcripts).filePath(idB + ".json"), "untouched");
    EXPECT_FALSE(store->updateTranscript(idB, QStringLiteral("x")));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Transcript Saving Error");
    EXPECT_EQ(toasts[0].description, "Unable to find original transcript while updating");
    EXPECT_EQ(toasts[0].seconds, 3.0);
    EXPECT_EQ(*fileio::readAll(QDir(folders.transcripts).filePath(idB + ".json")), "untouched");
}

TEST_F(TranscriptStoreTest, DeleteOneTakesItsRecordingDeleteAllKeepsRecordings)
{
    auto store = makeStore();
    const QString a = recording(QStringLiteral("a.opus"));
    const QString b = recording(QStringLiteral("b.opus"));
    save(*store, idA, "a", a, 1);
    save(*store, idB, "b", b, 2);

    store->deleteTranscript(idA);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(ids(*store), QStringList{idB});

    // A file already gone: logged, the list and the recording stay.
    QFile::remove(QDir(folders.transcripts).filePath(idB + ".json"));
    store->deleteTranscript(idB);
    EXPECT_TRUE(log.contains("Error deleting transcript: "));
    EXPECT_EQ(ids(*store), QStringList{idB});
    EXPECT_TRUE(QFile::exists(b));

    write(QDir(folders.transcripts).filePath("other.txt"), "x");
    save(*store, idC, "c", std::nullopt, 3);
    store->deleteAllTranscripts();
    EXPECT_TRUE(store->transcripts().empty());
    EXPECT_TRUE(QDir(folders.transcripts).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(b));
}

TEST_F(TranscriptStoreTest, MigrationMovesWithoutOverwritingOrLosingFiles)
{
    write(QDir(*folders.legacy).filePath(idA + ".json"), fileJson(idA, "legacy A", 1));
    write(QDir(*folders.legacy).filePath(idB + ".json"), fileJson(idB, "legacy B", 2));
    write(QDir(*folders.legacy).filePath("readme.txt"), "x");
    write(QDir(folders.transcripts).filePath(idB + ".json"), fileJson(idB, "current B", 3));

    auto store = makeStore();
    store->migrateLegacyTranscripts();
    EXPECT_TRUE(log.contains("Migrated transcript file: " + idA + ".json"));
    EXPECT_EQ(ids(*store), QStringList{idB}) << "moved files show from the next start";
    EXPECT_TRUE(QFile::exists(QDir(*folders.legacy).filePath(idB + ".json")))
        << "the clash stays where it was";
    EXPECT_TRUE(QFileInfo::exists(*folders.legacy)) << "a folder that is not empty is kept";
    EXPECT_EQ(json::decode(*fileio::readAll(QDir(folders.transcripts).filePath(idB + ".json")))["text"],
              "current B");

    auto next = makeStore();
    EXPECT_EQ(ids(*next), (QStringList{idB, idA}));

    // Once only moved files were there, the legacy folder goes.
    QFile::remove(QDir(*folders.legacy).filePath(idB + ".json"));
    QFile::remove(QDir(*folders.legacy).filePath("readme.txt"));
    write(QDir(*folders.legacy).filePath(idC + ".json"), fileJson(idC, "legacy C", 4));
    next->migrateLegacyTranscripts();
    EXPECT_FALSE(QFileInfo::exists(*folders.legacy));
}
