// The dashboard's QML tests: the pages over real view models, the services on a virtual clock.
#include "QuickTestServices.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// Runs the dashboard's QML tests through QUICK_TEST_MAIN_WITH_SETUP, and gives them the Services
// singleton of Tarrow.DashboardTest, which Setup registers once the engine exists. Each
// QuickTestServices owns a DashboardTest fixture that is used outside any gtest run. It sets up
// that fixture and a ConfigManager, and only then builds DashboardModels from the fixture's
// session, stores, fakes and virtual clock. QML reads the models and the fake updater, then steers
// state through the invokables: advance moves the clock, writeTranscript and clearTranscripts
// change the transcript folder and reload the store, and the setters change version, updater and
// team-term state.
Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_DictionaryPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_DashboardPlugin)

namespace tarrow::test {

class QuickTestServices::Fixture : public DashboardTest
{
public:
    // An empty body makes the gtest fixture constructible outside a test run; the friend
    // declaration lets QuickTestServices reach the fixture's protected services through m_fixture.
    void TestBody() override {}
    friend class QuickTestServices;
};

QuickTestServices::QuickTestServices() : m_fixture(std::make_unique<Fixture>())
{
    Fixture& f = *m_fixture;
    m_config = std::make_unique<ConfigManager>(f.session->backend());
    // Onboarding is marked done before DashboardModels is built, so the models start from
    // preferences that already record it.
    PersonalizationPreferencesData done;
    done.hasCompletedPersonalizationOnboarding = true;
    f.personalization->setPreferences(done);
    m_models = std::make_unique<DashboardModels>(
        DashboardModels::Services{*f.session, *f.preferences, *f.checklist, *f.changelog, *f.personalization,
                                  *f.store, m_glossary, *f.alerts, f.notifications, f.pasteboard, f.analytics,
                                  f.urls, *m_config, f.clock, [](const ToastRequest&) {},
                                  [this](TranscriptItem) -> QCoro::Task<> {
                                      // Counts calls for retranscriptions(); the toast, error-log
                                      // and bug-report callbacks beside it do nothing.
                                      ++m_retranscriptions;
                                      co_return;
                                  },
                                  [](ErrorLogEntry) {}, [](QString, Json) -> QCoro::Task<> { co_return; },
                                  QStringLiteral("Debian GNU/Linux 12 (bookworm)")});
}

// Defined here, where Fixture is complete, because std::unique_ptr needs the full type to delete
// it.
QuickTestServices::~QuickTestServices() = default;

int QuickTestServices::openedUrls() const
{
    return int(m_fixture->urls.opened().size());
}
QString QuickTestServices::pasteboardText() const
{
    return m_fixture->pasteboard.string().value_or(QString());
}
void QuickTestServices::advance(int ms)
{
    m_fixture->clock.advance(ms);
}
void QuickTestServices::pump()
{
    DashboardTest::pump();
}

void QuickTestServices::writeTranscripts(int count)
{
    // Texts are numbered by m_written, so three calls on a fresh object write Dictation 0, 1 and
    // 2.
    for (int i = 0; i < count; ++i)
        writeTranscript(QStringLiteral("Dictation %1").arg(m_written));
}

void QuickTestServices::writeTranscript(const QString& text)
{
    // The last group is m_written padded to 12 digits, so the fourth write gets an id ending in
    // 000000000003; the third argument grows with each write, so every later write carries a
    // larger value than the earlier ones.
    const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(m_written, 12, 10, QLatin1Char('0'));
    m_fixture->writeTranscript(id, text, 1000.0 + m_written);
    ++m_written;
    // The store is reloaded after every single write, so QML sees each transcript as soon as the
    // call returns.
    m_fixture->reload();
}

void QuickTestServices::clearTranscripts()
{
    // The folder is recreated empty so later writes have somewhere to go, then the store reloads.
    QDir(m_fixture->folders.transcripts).removeRecursively();
    QDir().mkpath(m_fixture->folders.transcripts);
    m_fixture->reload();
}

void QuickTestServices::setNewerVersion(bool newer)
{
    m_fixture->session->setVersionState(false, newer, std::nullopt, {});
}

void QuickTestServices::setTeamTerm(const QString& term)
{
    m_glossary.team = {FakeGlossaryStores::item(term, GlossaryItemTag::team)};
    // Emitted so anything bound to the team list reads it again.
    Q_EMIT m_glossary.teamItemsChanged();
}

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine*)
    {
        // Each engine that asks for Tarrow.DashboardTest's Services gets a new object from this
        // factory, owned by that engine.
        qmlRegisterSingletonType<QuickTestServices>(
            "Tarrow.DashboardTest", 1, 0, "Services",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new QuickTestServices; });
    }
};

} // namespace tarrow::test

QUICK_TEST_MAIN_WITH_SETUP(dashboard_qml, tarrow::test::Setup)

#include "QuickTestMain.moc"
