// The transcript store: files and list, what a file from outside may steer, the migration, and the
// order of operations whose file work runs off the main thread.
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "support/MissingTool.h"
#include "support/PoolGate.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarrow;

namespace {
// Ids are in UUID form because the store only lets UUID ids name files. Ordering comes from the
// dates, not from these ids.
const QString idA = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString idB = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");
const QString idC = QStringLiteral("CCCCCCCC-0000-4000-8000-000000000003");

// Everything lives under a temporary root. Only Recordings is created up front; the tests expect
// the store itself to create the transcripts folder, and the legacy folder only appears when a
// test writes into it.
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

    // A store whose start-up load has finished.
    std::unique_ptr<LocalTranscriptSaver> makeStore()
    {
        auto store = makeLoadingStore();
        EXPECT_TRUE(test::waitUntil([&] { return store->isLoaded(); }));
        return store;
    }

    // Returns before the start-up load ends, for tests that act while it is still running. Each
    // toast the store raises is appended to toasts.
    std::unique_ptr<LocalTranscriptSaver> makeLoadingStore()
    {
        return std::make_unique<LocalTranscriptSaver>(folders, clock,
                                                      [this](const ToastRequest& t) { toasts.push_back(t); });
    }

    // Creates missing parent folders first. A failed ASSERT here only returns from this helper; it
    // does not end the test.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Recording files only need to exist, so four placeholder bytes are enough.
    QString recording(const QString& name)
    {
        const QString path = QDir(folders.recordings).filePath(name);
        write(path, "OggS");
        return path;
    }

    // The JSON is built by string concatenation without escaping, so id and text must not contain
    // quotes or backslashes. date is written as a plain number of reference seconds, and audioURL
    // as a file URL.
    QByteArray fileJson(const QString& id, const QString& text, double date, const QString& audio = {})
    {
        QByteArray j = "{\"id\":\"" + id.toUtf8() + "\",\"text\":\"" + text.toUtf8() +
                       "\",\"date\":" + QByteArray::number(date);
        if (!audio.isEmpty()) j += ",\"audioURL\":\"" + QUrl::fromLocalFile(audio).toString().toUtf8() + "\"";
        return j + "}";
    }

    // Every saved item has a recordingDuration of 3.5. After the save task finishes, the event
    // loop is spun a few times so updates posted back to the main thread reach the list before the
    // test reads it.
    void save(LocalTranscriptSaver& store, const QString& id, const QString& text,
              std::optional<QString> audio, double date)
    {
        TranscriptItem item{id, text, audio ? std::optional<QUrl>(QUrl::fromLocalFile(*audio)) : std::nullopt,
                            json::fromReferenceSeconds(date), 3.5};
        test::runTask(store.saveTranscript(SavedTranscript::from(item), item));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Ids in list order, which is newest first.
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
    // Collects log output so tests can search it with contains.
    LogCapture log;
    std::vector<ToastRequest> toasts;
};
} // namespace

// B (date 3000) comes before A (1000). A's file holds id, audioURL, date and recordingDuration in
// the file's own encoding. A fresh store must rebuild an equal item from that file.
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

// Of six files only two load. A is valid with audio inside Recordings. B is not JSON. x.json has
// the non-UUID id "../../escape". notes.txt is not .json. wrong.json has a numeric text. C is
// listed (date 30, so first) but its audio outside Recordings is dropped.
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
    // elsewhere.opus is written after the load, so the only way it could go is through this
    // delete.
    test::runTask(store->deleteTranscript(idC));
    EXPECT_TRUE(QFile::exists(root.filePath("elsewhere.opus")));
    // Ids that are no UUID never name a file to delete.
    test::runTask(store->deleteTranscript(QStringLiteral("../Recordings/r")));
    EXPECT_TRUE(QFile::exists(inside));
}

// Without a date the store falls back to the file's timestamp. The unknown key "extra" does not
// make the file rejected.
TEST_F(TranscriptStoreTest, FileWithoutDateIsDatedByTheFileSystem)
{
    write(QDir(folders.transcripts).filePath(idA + ".json"),
          "{\"id\":\"" + idA.toUtf8() + "\",\"text\":\"t\",\"extra\":1}");
    auto store = makeStore();
    ASSERT_EQ(store->transcripts().size(), 1u);
    EXPECT_TRUE(store->transcripts()[0].date.isValid());
}

// An update replaces only the text. Date, audio and duration stay the same, and a reload reads the
// new text from disk. An id that is not listed returns false and raises one three-second toast,
// and a file with that name is left untouched.
TEST_F(TranscriptStoreTest, UpdateReplacesTextAndKeepsTheRest)
{
    auto store = makeStore();
    const QString audio = recording(QStringLiteral("r.opus"));
    save(*store, idA, QStringLiteral("old"), audio, 500);
    const TranscriptItem before = store->transcripts()[0];

    EXPECT_TRUE(test::runTask(store->updateTranscript(idA, QStringLiteral("new"))));
    const TranscriptItem after = store->transcripts()[0];
    EXPECT_EQ(after.text, "new");
    EXPECT_EQ(after.date, before.date);
    EXPECT_EQ(after.audioURL, before.audioURL);
    EXPECT_EQ(after.recordingDuration, before.recordingDuration);
    EXPECT_EQ(makeStore()->transcripts()[0].text, "new");

    // Not listed (even with a file of that name): a toast, nothing written.
    write(QDir(folders.transcripts).filePath(idB + ".json"), "untouched");
    EXPECT_FALSE(test::runTask(store->updateTranscript(idB, QStringLiteral("x"))));
    // The toast arrives asynchronously, so events are processed before counting.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Transcript Saving Error");
    EXPECT_EQ(toasts[0].description, "Unable to find original transcript while updating");
    EXPECT_EQ(toasts[0].seconds, 3.0);
    EXPECT_EQ(*fileio::readAll(QDir(folders.transcripts).filePath(idB + ".json")), "untouched");
}

// Deleting A removes both its JSON file and its recording. When B's JSON file is already gone, the
// delete logs an error and keeps both the list entry and the recording, so the recording only goes
// after the file removal succeeds.
TEST_F(TranscriptStoreTest, DeleteOneTakesItsRecording)
{
    auto store = makeStore();
    const QString a = recording(QStringLiteral("a.opus"));
    const QString b = recording(QStringLiteral("b.opus"));
    save(*store, idA, "a", a, 1);
    save(*store, idB, "b", b, 2);

    test::runTask(store->deleteTranscript(idA));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(ids(*store), QStringList{idB});

    // A file already gone: logged, the list and the recording stay.
    QFile::remove(QDir(folders.transcripts).filePath(idB + ".json"));
    test::runTask(store->deleteTranscript(idB));
    EXPECT_TRUE(log.contains("Error deleting transcript: "));
    EXPECT_EQ(ids(*store), QStringList{idB});
    EXPECT_TRUE(QFile::exists(b));
}

// Legacy A moves. Legacy B clashes with the current B, so it stays in the legacy folder and the
// current B keeps "current B". readme.txt keeps the folder alive. The running list is unchanged;
// only a new store sees A.
TEST_F(TranscriptStoreTest, MigrationMovesWithoutOverwritingOrLosingFiles)
{
    write(QDir(*folders.legacy).filePath(idA + ".json"), fileJson(idA, "legacy A", 1));
    write(QDir(*folders.legacy).filePath(idB + ".json"), fileJson(idB, "legacy B", 2));
    write(QDir(*folders.legacy).filePath("readme.txt"), "x");
    write(QDir(folders.transcripts).filePath(idB + ".json"), fileJson(idB, "current B", 3));

    auto store = makeStore();
    test::runTask(store->migrateLegacyTranscripts());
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
    test::runTask(next->migrateLegacyTranscripts());
    EXPECT_FALSE(QFileInfo::exists(*folders.legacy));
}

namespace {
QString jsonFile(const LocalTranscriptSaver::Folders& folders, const QString& id)
{
    return QDir(folders.transcripts).filePath(id + ".json");
}

// The file can then not be removed, by root neither; false where the file system refuses the flag.
bool setImmutable(const QString& path, bool on)
{
    // A read-only descriptor is enough for the flag ioctls. It is closed on every path after a
    // successful open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Reads the flags first and changes only the immutable bit, so the file's other flags
        // survive.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
} // namespace

// Everything asked while the start-up load still runs lands after it, in the order asked: nothing
// saved then is lost or listed twice, two updates end with the second, a delete after an update
// wins, and an update after a delete finds nothing.
TEST_F(TranscriptStoreTest, OperationsCalledDuringTheLoadLandAfterItInTheirOrder)
{
    // D exists on disk, is deleted, and then an update targets it.
    const QString idD = QStringLiteral("DDDDDDDD-0000-4000-8000-000000000004");
    write(jsonFile(folders, idA), fileJson(idA, "a", 10));
    write(jsonFile(folders, idB), fileJson(idB, "b", 20));
    write(jsonFile(folders, idD), fileJson(idD, "d", 30));

    // Created before the store, so the load is held until open() and every call below is made
    // while the store is still loading.
    test::PoolGate gate; // the load cannot start reading yet
    auto store = makeLoadingStore();
    EXPECT_FALSE(store->isLoaded());
    EXPECT_TRUE(store->transcripts().empty());

    TranscriptItem c{idC, QStringLiteral("saved while loading"), std::nullopt, json::fromReferenceSeconds(40),
                     1.0};
    auto saving = store->saveTranscript(SavedTranscript::from(c), c);
    auto first = store->updateTranscript(idA, QStringLiteral("first"));
    auto second = store->updateTranscript(idA, QStringLiteral("second"));
    auto updateB = store->updateTranscript(idB, QStringLiteral("late"));
    auto deleteB = store->deleteTranscript(idB);
    auto deleteD = store->deleteTranscript(idD);
    auto updateD = store->updateTranscript(idD, QStringLiteral("too late"));
    // From here the load runs, then the queued calls run in the order they were made.
    gate.open();

    // Expected result: C is saved and listed once. A ends as "second". updateB succeeds because B
    // still exists when it runs, and deleteB then removes the file. updateD finds nothing and
    // returns false. The list is C (40) then A (10).
    test::runTask(std::move(saving));
    EXPECT_TRUE(test::runTask(std::move(first)));
    EXPECT_TRUE(test::runTask(std::move(second)));
    EXPECT_TRUE(test::runTask(std::move(updateB)));
    test::runTask(std::move(deleteB));
    test::runTask(std::move(deleteD));
    EXPECT_FALSE(test::runTask(std::move(updateD)));
    EXPECT_TRUE(store->isLoaded());

    EXPECT_EQ(ids(*store), (QStringList{idC, idA}));
    EXPECT_EQ(store->transcripts()[1].text, "second");
    EXPECT_EQ(json::decode(*fileio::readAll(jsonFile(folders, idA)))["text"], "second");
    EXPECT_FALSE(QFile::exists(jsonFile(folders, idB)))
        << "the update before the delete must not recreate it";
    EXPECT_FALSE(QFile::exists(jsonFile(folders, idD)));
    // The toast from updateD is posted asynchronously.
    test::waitUntil([&] { return !toasts.empty(); });
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Transcript Saving Error");

    // The list mirrors the files.
    auto reloaded = makeStore();
    EXPECT_EQ(reloaded->transcripts(), store->transcripts());
}

TEST_F(TranscriptStoreTest, DeleteAllEmptiesTheFolderAndTakesTheRecordingsOnlyWhenAsked)
{
    // Runs both modes in one fixture. Each pass makes a new store and rewrites a.opus, so it
    // starts from the same state.
    for (const bool alsoRecordings : {false, true}) {
        SCOPED_TRACE(alsoRecordings ? "with recordings" : "without recordings");
        auto store = makeStore();
        const QString audio = recording(QStringLiteral("a.opus"));
        save(*store, idA, "a", audio, 1);
        save(*store, idB, "b", std::nullopt, 2);
        write(QDir(folders.transcripts).filePath("other.txt"), "x");

        const auto result = test::runTask(store->deleteAllTranscripts(alsoRecordings));
        // Three counts as two JSON files plus other.txt. Recordings are not counted in removed,
        // since the result is the same in both modes.
        EXPECT_EQ(result.removed, 3);
        EXPECT_EQ(result.failed, 0);
        EXPECT_TRUE(store->transcripts().empty());
        EXPECT_TRUE(QDir(folders.transcripts).isEmpty());
        EXPECT_EQ(QFile::exists(audio), !alsoRecordings);
    }
}

// One file that will not go does not stop the rest, and the list then shows exactly what is left.
TEST_F(TranscriptStoreTest, DeleteAllGoesOnPastAFileThatWillNotGoAndListsWhatIsLeft)
{
    // B is made immutable, so deleting everything removes A and C (removed 2) and fails on B
    // (failed 1). The list then shows only B.
    auto store = makeStore();
    save(*store, idA, "a", std::nullopt, 1);
    save(*store, idB, "b", std::nullopt, 2);
    save(*store, idC, "c", std::nullopt, 3);
    // Only root (CAP_LINUX_IMMUTABLE) may set the flag, on a file system that has it.
    if (!setImmutable(jsonFile(folders, idB), true))
        TARROW_MISSING_TOOL() << "needs root and a file system with the immutable flag";

    const auto result = test::runTask(store->deleteAllTranscripts(true));
    // The flag is cleared straight after the call so the temporary root can be removed at
    // teardown.
    setImmutable(jsonFile(folders, idB), false);
    EXPECT_EQ(result.removed, 2);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(ids(*store), QStringList{idB});
    EXPECT_TRUE(log.contains("Error clearing all transcripts: "));
}

// A recording path that runs through a link inside the recordings folder leads outside it: deleting
// the transcript must not take the file it really names. A link file itself may go.
TEST_F(TranscriptStoreTest, DeleteNeverFollowsALinkedFolderOutOfTheRecordings)
{
    // precious sits outside Recordings and is reached through the folder link Recordings/linked.
    // alias.opus is a link file inside Recordings whose target lies outside it.
    const QString outside = root.filePath(QStringLiteral("precious"));
    write(QDir(outside).filePath("victim.opus"), "keep");
    ASSERT_TRUE(QFile::link(outside, QDir(folders.recordings).filePath("linked")));
    const QString throughLink = QDir(folders.recordings).filePath("linked/victim.opus");
    const QString linkFile = QDir(folders.recordings).filePath("alias.opus");
    write(root.filePath("target.opus"), "keep too");
    ASSERT_TRUE(QFile::link(root.filePath("target.opus"), linkFile));

    auto store = makeStore();
    save(*store, idA, "through a linked folder", throughLink, 1);
    save(*store, idB, "a linked file", linkFile, 2);
    // B's audio is kept because the link file itself sits inside Recordings.
    ASSERT_TRUE(store->transcripts()[1].audioURL);

    test::runTask(store->deleteTranscript(idA));
    EXPECT_TRUE(QFile::exists(QDir(outside).filePath("victim.opus")));
    EXPECT_EQ(ids(*store), QStringList{idB});

    test::runTask(store->deleteTranscript(idB));
    EXPECT_FALSE(QFileInfo(linkFile).isSymLink()) << "the link inside the folder goes";
    EXPECT_TRUE(QFile::exists(root.filePath("target.opus"))) << "what it points at stays";
}

// A huge file is not read at all (it once held the history blank for seconds) and never hides the
// others; neither does a pipe, whose read would never end.
TEST_F(TranscriptStoreTest, OversizedOrUnusualFilesAreSkippedWithoutReadingThem)
{
    // A is small. B holds about 2 MiB of text and is skipped as too large. C is a FIFO, which a
    // blocking open or read would wait on forever. Only A is listed.
    write(jsonFile(folders, idA), fileJson(idA, "small", 10));
    QByteArray huge = "{\"id\":\"" + idB.toUtf8() + "\",\"text\":\"";
    huge += QByteArray(2 * 1024 * 1024, 'x');
    huge += "\",\"date\":20}";
    write(jsonFile(folders, idB), huge);
    ASSERT_EQ(::mkfifo(QFile::encodeName(jsonFile(folders, idC)).constData(), 0600), 0);

    auto store = makeStore();
    EXPECT_EQ(ids(*store), QStringList{idA});
    EXPECT_TRUE(log.contains("too large"));
}

// An empty history gets the most recent transcripts before the whole folder is read; the full list
// follows, newest first, and a list already shown is never blanked by a reload.
TEST_F(TranscriptStoreTest, ALargeHistoryShowsItsNewestBeforeTheRestIsRead)
{
    // File i has date 1000 + i and modification time base + i seconds, so file order and date
    // order agree and the newest has text total - 1.
    const int total = int(LocalTranscriptSaver::kFirstBatch) + 50;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < total; ++i) {
        const QString id = QStringLiteral("AAAAAAAA-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        write(jsonFile(folders, id), fileJson(id, QString::number(i), 1000 + i));
        QFile f(jsonFile(folders, id));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime);
    }
    struct Seen
    {
        std::size_t size;
        bool loaded;
        QString newest;
    };
    std::vector<Seen> seen;
    auto store = makeLoadingStore();
    // Records every publish. front() is read each time, so every publish must carry at least one
    // item.
    QObject::connect(store.get(), &LocalTranscriptSaver::transcriptsChanged, store.get(), [&] {
        seen.push_back({store->transcripts().size(), store->isLoaded(), store->transcripts().front().text});
    });
    ASSERT_TRUE(test::waitUntil([&] { return store->isLoaded(); }));
    // There are exactly two publishes: first kFirstBatch items headed by the newest while the load
    // is still running, then the full list of total items ending with the oldest, "0".
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].size, std::size_t(LocalTranscriptSaver::kFirstBatch));
    EXPECT_FALSE(seen[0].loaded);
    EXPECT_EQ(seen[0].newest, QString::number(total - 1));
    EXPECT_EQ(seen[1].size, std::size_t(total));
    EXPECT_EQ(store->transcripts().back().text, "0");

    seen.clear();
    // Reloading a list that is already shown publishes once, with the whole list and no empty or
    // partial step.
    test::runTask(store->loadTranscripts());
    ASSERT_EQ(seen.size(), 1u) << "a reload publishes once, the whole list";
    EXPECT_EQ(seen[0].size, std::size_t(total));
}
