// Renders the dashboard's pages, cards and overlays in each state into PNG files, for looking at
// them. Run under a private X server with the GL backend; with --check a blank picture fails.
#include "../../dictionary/FakeGlossaryStores.h"
#include "../DashboardFixture.h"
#include "../FakeUpdater.h"
#include "preferences/ConfigManager.h"
#include "support/GalleryShots.h"
#include "ui/dashboard/DashboardModels.h"
#include "ui/dashboard/DashboardViewModel.h"
#include "ui/dashboard/TranscriptsViewModel.h"
#include "ui/dictionary/GlossaryViewModel.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStyleHints>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_DictionaryPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_DashboardPlugin)

using namespace tarrow;
using namespace tarrow::test;

namespace {

// The fixture's services, outside a test.
class ShotServices : public DashboardTest
{
public:
    // An empty TestBody makes the gtest fixture constructible in a plain program, and the
    // using-declarations make public the protected members that main needs.
    void TestBody() override {}
    using DashboardTest::alerts;
    using DashboardTest::analytics;
    using DashboardTest::changelog;
    using DashboardTest::checklist;
    using DashboardTest::notifications;
    using DashboardTest::pasteboard;
    using DashboardTest::personalization;
    using DashboardTest::preferences;
    using DashboardTest::reload;
    using DashboardTest::session;
    using DashboardTest::signIn;
    using DashboardTest::store;
    using DashboardTest::urls;
    using DashboardTest::writeTranscript;
};

// By visual children: list rows belong to their view's content item, not to a QObject parent.
QQuickItem* find(QQuickItem* root, const char* name)
{
    // Depth-first over childItems, returning the first item in child order whose objectName
    // matches; a null root gives null.
    if (!root) return nullptr;
    if (root->objectName() == QLatin1String(name)) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

void click(QQuickView& view, QQuickItem* item)
{
    // A null item, as when find fails, makes the click a no-op; otherwise the left button is
    // clicked at the item's centre in scene coordinates.
    if (!item) return;
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

// Builds the services, fills the history, loads ShotHost.qml and drives it through each state,
// saving a picture for each; returns 1 if the view fails to load or any shot failed.
int main(int argc, char** argv)
{
    // Lives until main returns, so whatever prepareGalleryProcess places in it stays for the whole
    // run.
    QTemporaryDir runtime;
    prepareGalleryProcess(runtime);
    qputenv("TARROW_PLATFORM", "sim");
    QGuiApplication app(argc, argv);
    app.styleHints()->setCursorFlashTime(0); // a blinking caret would keep a still from settling
    const GalleryOptions options = galleryOptions(app.arguments());

    // Real time here: the overlay queue and the host's animations run as in the application.
    SystemClock systemClock;
    // Declared before the models so it outlives them; the models are built from its services.
    ShotServices s;
    FakeGlossaryStores glossary;
    // Three personal terms (a manual one, an auto-learned one and a manual one with a replacement
    // text) plus one team term.
    glossary.personal = {
        FakeGlossaryStores::item("kubectl", GlossaryItemTag::manual),
        FakeGlossaryStores::item("Zed", GlossaryItemTag::autoLearned),
        FakeGlossaryStores::item("acme", GlossaryItemTag::manual, QStringLiteral("ACME Corp"))};
    glossary.team = {FakeGlossaryStores::item("Archers", GlossaryItemTag::team)};
    // Captured by reference in the callbacks below; later scenes flip them to hold or fail a
    // request.
    bool holdRetranscription = true;
    bool failBugReport = false;
    FakeUpdater updater;
    ConfigManager config(s.session->backend());

    // A separate alert controller on the system clock, so the overlay queue runs in real time;
    // later scenes dismiss it and poll it.
    AlertController alerts(systemClock, s.notifications);
    DashboardModels models({*s.session, *s.preferences, *s.checklist, *s.changelog, *s.personalization,
                            *s.store, glossary, alerts, s.notifications, s.pasteboard, s.analytics, s.urls,
                            config, systemClock, [](const ToastRequest&) {},
                            [&](TranscriptItem) -> QCoro::Task<> {
                                // Polls every 200 ms until holdRetranscription is cleared, so a
                                // re-transcribed row keeps its loading state for the shot.
                                while (holdRetranscription)
                                    co_await systemClock.sleep(200);
                            },
                            [](ErrorLogEntry) {},
                            [&](QString, Json) -> QCoro::Task<> {
                                // A short real wait, then a failure when failBugReport is set,
                                // success otherwise.
                                co_await systemClock.sleep(10);
                                if (failBugReport)
                                    throw RuntimeError(QStringLiteral("The network connection was lost."));
                            },
                            QStringLiteral("Debian GNU/Linux 12 (bookworm)")});

    // A history with every kind of row, newest first; emoji show in colour.
    s.writeTranscript(QStringLiteral("00000000-0000-4000-8000-000000000001"),
                      QStringLiteral("Let's move the stand-up to ten tomorrow 👍 and ask Priya to bring the "
                                     "numbers 😀 👨‍👩‍👧"),
                      900);
    // 18 characters repeated 14 times make 252, past the 150-grapheme limit for Show more.
    s.writeTranscript(QStringLiteral("00000000-0000-4000-8000-000000000002"),
                      QStringLiteral("This one is long. ").repeated(14), 800);
    // A line feed also offers Show more.
    s.writeTranscript(QStringLiteral("00000000-0000-4000-8000-000000000003"),
                      QStringLiteral("First line\nSecond line"), 700);
    s.writeTranscript(QStringLiteral("00000000-0000-4000-8000-000000000004"),
                      QStringLiteral("ERROR_TRANSCRIBING"), 600);
    // Empty text, the silent row kind.
    s.writeTranscript(QStringLiteral("00000000-0000-4000-8000-000000000005"), QString(), 500);
    // Eight more with values from 494 down to 487, below the first five, making thirteen rows:
    // more than one page of ten.
    for (int i = 6; i < 14; ++i)
        s.writeTranscript(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                          QStringLiteral("Dictation number %1.").arg(i), 500 - i);
    // The store is reloaded once, after all the writes.
    s.reload();
    s.signIn(12345, std::vector<qint64>{100, 151});
    PersonalizationPreferencesData done;
    done.hasCompletedPersonalizationOnboarding = true;
    // Onboarding done, as in the QML test services.
    s.personalization->setPreferences(done);

    QQmlEngine engine;
    // Modules are looked up under the qrc root, where the ShotHost.qml module sits.
    engine.addImportPath(QStringLiteral("qrc:/"));
    int failures = 0;
    // Waits settleMs of real time (600 by default), then saves the window; a true result from
    // saveWindowShot counts as a failure.
    auto shoot = [&](QQuickView& view, const QString& name, int settleMs = 600) {
        pause(settleMs);
        if (saveWindowShot(options, name, view)) ++failures;
    };
    // A still: taken once every fade and entrance of the item (the whole window without one) has
    // ended; one that never ends fails.
    auto shootStill = [&](QQuickView& view, const QString& name, const char* itemName = nullptr) {
        // An empty region means the whole window; it stays empty when no item name is given or no
        // item carries it.
        QRect region;
        if (QQuickItem* item = itemName ? find(view.rootObject(), itemName) : nullptr)
            region = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
        const QImage image = settledGrab(view, region);
        // A null image means the region never settled, which counts as a failure.
        if (image.isNull()) {
            std::printf("%s: still moving after 5 s\n", qPrintable(name));
            saveShot(options, name, view.grabWindow()); // to look at
            ++failures;
        } else if (saveShot(options, name, image)) {
            ++failures;
        }
    };
    auto makeView = [&]() {
        // Every view shares the one engine and gets the same models and updater as initial
        // properties, set before setSource so the root object is created with them.
        auto* view = new QQuickView(&engine, nullptr);
        view->setInitialProperties({{QStringLiteral("models"), QVariant::fromValue(&models)},
                                    {QStringLiteral("updater"), QVariant::fromValue<QObject*>(&updater)}});
        view->setColor(Qt::white);
        view->setSource(QUrl(QStringLiteral("qrc:/Tarrow/DashboardShots/ShotHost.qml")));
        // A load error is printed and reported as an empty pointer, which main turns into exit
        // code 1.
        if (!view->rootObject()) {
            for (const auto& e : view->errors())
                std::printf("%s\n", qPrintable(e.toString()));
            return std::unique_ptr<QQuickView>();
        }
        view->show();
        return std::unique_ptr<QQuickView>(view);
    };

    auto view = makeView();
    if (!view) return 1;
    QQuickItem* root = view->rootObject();
    // ShotHost exposes the dashboard item, whose viewModel property gives the DashboardViewModel
    // that later scenes drive.
    auto* dashboard = root->property("dashboard").value<QQuickItem*>();
    auto* vm = dashboard->property("viewModel").value<DashboardViewModel*>();

    shoot(*view, QStringLiteral("home-history"), 2500); // the rows enter one after another
    // One row being transcribed again: shimmer in place of its text.
    if (auto* history = find(dashboard, "transcriptsView"))
        if (auto* tm = history->property("model").value<TranscriptsViewModel*>())
            tm->retranscribeId(QStringLiteral("00000000-0000-4000-8000-000000000002"));
    // The re-transcription is still held, so the row shows its loading state.
    shoot(*view, QStringLiteral("home-history-retranscribing"));
    // Released: the held callback returns on its next 200 ms tick.
    holdRetranscription = false;
    // Clicks the delete button inside row 0, or nothing if either item is missing, to open the
    // confirmation.
    click(*view, find(dashboard, "row 0") ? find(find(dashboard, "row 0"), "delete") : nullptr);
    shootStill(*view, QStringLiteral("home-delete-confirmation"));
    // Dismissing the alert and waiting 400 ms lets it leave before the next scene.
    alerts.dismiss();
    pause(400);

    const std::pair<AnnouncementSeverity, const char*> severities[] = {
        {AnnouncementSeverity::info, "info"},
        {AnnouncementSeverity::warning, "warning"},
        {AnnouncementSeverity::error, "error"},
        {AnnouncementSeverity::success, "success"}};
    // One banner shot per severity, with the same text each time.
    for (const auto& [severity, name] : severities) {
        s.session->setAnnouncement(Announcement{
            QStringLiteral("Scheduled maintenance on **Sunday**. [Read more](https://tarrow.app/status)"),
            severity});
        shootStill(*view, QStringLiteral("banner-%1").arg(QString::fromLatin1(name)));
    }
    // The banner is closed through the view model and the announcement cleared, so it stays away
    // for the rest of the run.
    vm->closeAnnouncement();
    s.session->setAnnouncement(std::nullopt);

    vm->setShowHelpOptions(true);
    shootStill(*view, QStringLiteral("help-menu-open"));
    vm->setShowHelpOptions(false);

    // Sidebar variants: affiliate with an update (clickable, then dimmed), "Settings" chosen.
    s.signIn(12345, std::vector<qint64>{100, 151}, QStringLiteral("alice@example.com"), true);
    s.session->setVersionState(false, true, QStringLiteral("1.5.0"), {});
    updater.setCanCheck(true);
    vm->setSelectedNavigation(QStringLiteral("Settings"));
    shoot(*view, QStringLiteral("sidebar-affiliate-update-settings"));
    updater.setCanCheck(false);
    // A name that matches no navigation item, so nothing is highlighted.
    vm->setSelectedNavigation(QStringLiteral("Nowhere"));
    shoot(*view, QStringLiteral("sidebar-update-dimmed-no-selection"));

    vm->setSelectedNavigation(QStringLiteral("Dictionary"));
    shoot(*view, QStringLiteral("dictionary"));
    if (auto* page = find(dashboard, "glossaryView"))
        if (auto* gm = page->property("model").value<GlossaryViewModel*>()) {
            // A differently cased copy of "kubectl" for the error shot, with the replacement term
            // opened for editing in the same picture.
            gm->setNewTerm(QStringLiteral("KUBECTL"));
            gm->addTerm();
            gm->startEditingId(glossary.personal[2].id.toString(QUuid::WithoutBraces));
            shoot(*view, QStringLiteral("dictionary-error-and-edit"));
            // Editing ends by clearing editingItemID before the team tab is shown.
            gm->setProperty("editingItemID", QString());
            gm->setReplacementEnabled(true);
            gm->setSelectedTab(QStringLiteral("Team Terms"));
            shoot(*view, QStringLiteral("dictionary-team-replacement"));
        }
    vm->setSelectedNavigation(QStringLiteral("Home"));

    // The help menu's bug report: form, failure, success (choosing an item closes the open menu).
    vm->setShowHelpOptions(true);
    // Choosing "Report a Bug" through helpArea, as a menu click would, opens the form.
    QMetaObject::invokeMethod(find(dashboard, "helpArea"), "itemChosen",
                              Q_ARG(QString, QStringLiteral("Report a Bug")));
    shootStill(*view, QStringLiteral("bug-report-form"), "alertContent");
    if (auto* card = find(root, "bugReport"))
        if (auto* bm = card->property("model").value<BugReportViewModel*>()) {
            bm->setSeverity(QStringLiteral("High"));
            bm->setDescription(QStringLiteral("The dashboard froze after I pressed delete."));
            // The first submission fails through the bug-report callback; the second succeeds.
            failBugReport = true;
            bm->submitBugReport();
            shootStill(*view, QStringLiteral("bug-report-error"), "alertContent");
            failBugReport = false;
            bm->submitBugReport();
            // A longer settle for the success state.
            shoot(*view, QStringLiteral("bug-report-success"), 1200);
        }
    alerts.dismiss();
    pause(400);

    click(*view, find(dashboard, "iosBadge"));
    shootStill(*view, QStringLiteral("download-ios"), "alertContent");
    alerts.dismiss();
    pause(400);

    // Release notes due: a fresh dashboard queues them.
    ChangelogEntry a;
    a.id = 2;
    a.version = QStringLiteral("1.4.2");
    a.releaseNotes = QStringLiteral("Faster dictation start.\nHistory rows load ten at a time.");
    a.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    ChangelogEntry b;
    b.id = 1;
    b.version = QStringLiteral("1.4.1");
    b.createdAt = QDateTime(QDate(2026, 11, 2), QTime(9, 0), Qt::UTC);
    // Marking 1.0.0 seen leaves both entries unseen.
    s.changelog->markVersionAsSeen(QStringLiteral("1.0.0"));
    s.changelog->setChangelogEntries({a, b});
    pause(200);
    // The old view goes before the new one is made; the new dashboard queues the notes when it
    // starts.
    view.reset();
    view = makeView();
    if (!view) return 1;
    // Polls up to 50 × 100 ms, 5 s in all, for the notes to appear.
    for (int i = 0; i < 50 && !alerts.isPresented(); ++i) // the queue shows the notes a moment after start
        pause(100);
    shootStill(*view, QStringLiteral("changelog"), "card");
    // Its own close button marks the version seen and dismisses the host.
    click(*view, find(root = view->rootObject(), "closeButton"));
    pause(400);
    // Closing must record 1.4.2, the newest entry, as seen and leave no alert presented.
    if (s.changelog->lastSeenVersion() != QStringLiteral("1.4.2") || alerts.isPresented()) {
        std::printf("closing the release notes did not mark 1.4.2 seen\n");
        ++failures;
    }

    // Home with an empty history and every video watched.
    QDir(s.store->folders().transcripts).removeRecursively();
    QDir().mkpath(s.store->folders().transcripts);
    s.reload();
    for (const auto& item : s.checklist->checklistItems())
        s.checklist->markItemCompleted(item.id);
    s.session->setVersionState(false, false, std::nullopt, {});
    view.reset();
    view = makeView();
    if (!view) return 1;
    shootStill(*view, QStringLiteral("home-empty-all-videos-done"));

    view.reset();
    // Exit code 1 when any shot failed.
    return failures == 0 ? 0 : 1;
}
