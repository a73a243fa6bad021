/*
 * Builds the dashboard's services for each test over a private temporary folder, a virtual clock
 * and simulated platform services. Each object is created after the ones it takes by reference,
 * and members are destroyed in reverse order, so the services go before the clock and the folder.
 * Tests advance time through clock and let queued work run with pump. writeTranscripts and
 * writeTranscript put transcript files on disk and reload the store, and signIn publishes a fixed
 * user through the session.
 */
#pragma once

#include "account/SessionManager.h"
#include "overlay/AlertController.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/sim/SimPasteboard.h"
#include "platform/telemetry/CrashReporter.h"
#include "platform/telemetry/sim/RecordingAnalytics.h"
#include "platform/workspace/sim/SimUrlOpener.h"
#include "preferences/AppFileManager.h"
#include "preferences/ChangelogPreferences.h"
#include "preferences/ChecklistPreferences.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tarrow::test {

// The dashboard's services over a private folder, a virtual clock and sim backends. The backend
// client is never reached: it points at a closed port.
class DashboardTest : public ::testing::Test
{
protected:
    // The order of steps matters: the session needs the backend and defaults, and the preferences
    // need the file manager. The same "1.4.2" goes to the session and the changelog, so tests see
    // one running version.
    DashboardTest()
    {
        files = std::make_unique<AppFileManager>(AppFileManager::Locations{
            dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache")),
            dir.filePath(QStringLiteral("tmp"))});
        BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        config.anonKey = QStringLiteral("anon");
        backend = std::make_unique<BackendClient>(config, std::make_unique<MemorySessionStore>(), clock);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.conf")));
        session = std::make_unique<SessionManager>(*backend, *defaults, clock, analytics, crashReporter,
                                                   QStringLiteral("1.4.2"));
        preferences = std::make_unique<UserPreferences>(*files);
        checklist = std::make_unique<ChecklistPreferences>(*files);
        changelog = std::make_unique<ChangelogPreferences>(*files, QStringLiteral("1.4.2"));
        personalization = std::make_unique<PersonalizationPreferences>(*files);
        alerts = std::make_unique<AlertController>(clock, notifications);
        folders.transcripts = dir.filePath(QStringLiteral("app/Transcripts"));
        folders.recordings = dir.filePath(QStringLiteral("app/Recordings"));
        // Creating the recordings path also creates its "app" parent; writeTranscript creates the
        // transcripts folder itself.
        QDir().mkpath(folders.recordings);
        // Toast requests from the store are discarded.
        store = std::make_unique<LocalTranscriptSaver>(folders, clock, [](const ToastRequest&) {});
        // Loading once here means each test starts with the store's initial list already
        // published.
        reload();
    }

    // Reads the transcripts folder again and waits until the store has published it.
    void reload() { test::runTask(store->loadTranscripts()); }

    // One pass can post further events, so the loop runs several times; five turns is the default.
    static void pump(int turns = 5)
    {
        for (int i = 0; i < turns; ++i)
            QCoreApplication::processEvents();
    }

    // Writes n transcript files, newest first by id order "T000…", and reloads the store.
    QStringList writeTranscripts(int n, bool withAudio = true)
    {
        QStringList ids;
        for (int i = 0; i < n; ++i) {
            // The index is padded to twelve digits at the end of a fixed id, so i = 7 gives
            // "00000000-0000-4000-8000-000000000007". Ids then sort in creation order.
            const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            // The date is 1000 − i, so the first id written is the newest.
            writeTranscript(id, QStringLiteral("text %1").arg(i), 1000.0 - i, withAudio);
            ids << id;
        }
        // A single reload after all files are written publishes them together.
        reload();
        return ids;
    }

    // Writes one transcript JSON with id, text and date. With audio, it also writes a four-byte
    // file named after the id in the recordings folder and stores that file's URL as "audioURL".
    void writeTranscript(const QString& id, const QString& text, double date, bool withAudio = true)
    {
        Json j = Json::object();
        j["id"] = id.toStdString();
        j["text"] = text.toStdString();
        j["date"] = date;
        if (withAudio) {
            const QString audio = QDir(folders.recordings).filePath(id + QStringLiteral(".ogg"));
            QFile a(audio);
            if (a.open(QIODevice::WriteOnly)) a.write("OggS");
            j["audioURL"] = QUrl::fromLocalFile(audio).toString().toStdString();
        }
        QDir().mkpath(folders.transcripts);
        QFile f(QDir(folders.transcripts).filePath(id + QStringLiteral(".json")));
        // A failed assertion in a void helper ends only this helper; the calling test keeps
        // running.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(j.dump()));
    }

    // Every call uses the same user id. perMinute and email may be absent, which lets tests cover
    // users without statistics or without an email.
    void signIn(qint64 words, std::optional<std::vector<qint64>> perMinute = std::nullopt,
                std::optional<QString> email = QStringLiteral("alice@example.com"), bool affiliate = false)
    {
        UserModel user;
        user.id = QUuid(QStringLiteral("11111111-aaaa-4111-8111-111111111111"));
        user.wordsSpoken = words;
        user.wordsPerMinuteArray = std::move(perMinute);
        user.email = std::move(email);
        user.isAffiliate = affiliate;
        session->setCurrentUser(user);
    }

    // Declared first, so it is destroyed last, after every service that keeps paths inside it.
    QTemporaryDir dir;
    // The clock is declared before the services that hold a reference to it, so it outlives them.
    VirtualClock clock;
    NotificationCenter notifications;
    SimPasteboard pasteboard;
    RecordingAnalytics analytics;
    LoggingCrashReporter crashReporter;
    SimUrlOpener urls;
    std::unique_ptr<AppFileManager> files;
    std::unique_ptr<BackendClient> backend;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SessionManager> session;
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<ChecklistPreferences> checklist;
    std::unique_ptr<ChangelogPreferences> changelog;
    std::unique_ptr<PersonalizationPreferences> personalization;
    std::unique_ptr<AlertController> alerts;
    LocalTranscriptSaver::Folders folders;
    std::unique_ptr<LocalTranscriptSaver> store;
};

} // namespace tarrow::test
