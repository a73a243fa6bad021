#include "UiThreadWatch.h"
#include "audio/capture/AudioServerPool.h"
#include "audio/devices/MicrophoneManager.h"
#include "audio/devices/MicrophoneSelectionViewModel.h"
#include "audio/meter/MicrophoneViewModel.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseLevelRecorder.h"
#include "platform/foundation/Clock.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"
#include "support/PipeFeeder.h"
#include "support/PrivatePulseServer.h"
#include "support/TestHelpers.h"

#include "support/MissingTool.h"
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <map>

using namespace tarrow;

namespace {

// The meter's sources on a private server: two tones (the first the default, the second at
// another rate), a silent source and a sink whose monitor is no input. PulseAudio renders the
// tones itself; PipeWire's pulse server has no sine or null source, so there the tones come
// through pipe sources fed from here and the silence is a remap of the idle sink's monitor.
class MeterServer
{
public:
    explicit MeterServer(test::SoundServer kind)
        : m_server(kind == test::SoundServer::PulseAudio ? pulseAudioModules() : pipeWireModules(),
                   test::PrivatePulseServer::Export::ServerOnly, kind)
    {
        if (!m_server.start() || kind == test::SoundServer::PulseAudio) return;
        m_feeders.push_back(std::make_unique<test::PipeFeeder>(fifo("tone"), 48000, 440.0));
        m_feeders.push_back(std::make_unique<test::PipeFeeder>(fifo("other"), 44100, 1000.0));
    }
    test::PrivatePulseServer& server() { return m_server; }
    // A source that can come and go, named `name`, as one pactl line.
    static QStringList briefSource(test::SoundServer kind, const QString& name)
    {
        if (kind == test::SoundServer::PulseAudio)
            return {QStringLiteral("module-sine-source"), QStringLiteral("source_name=") + name};
        return {QStringLiteral("module-remap-source"), QStringLiteral("master=quiet.monitor"),
                QStringLiteral("source_name=") + name};
    }

private:
    static QString pulseAudioModules()
    {
        return QStringLiteral("load-module module-null-sink sink_name=quiet\n"
                              "load-module module-sine-source source_name=tone rate=48000 frequency=440\n"
                              "load-module module-sine-source source_name=other rate=44100 frequency=1000\n"
                              "load-module module-null-source source_name=silent\n"
                              "set-default-source tone\n");
    }
    QString pipeWireModules() const
    {
        return QStringLiteral("load-module module-null-sink sink_name=quiet\n"
                              "load-module module-pipe-source source_name=tone file=%1 format=float32le "
                              "rate=48000 channels=1\n"
                              "load-module module-pipe-source source_name=other file=%2 format=float32le "
                              "rate=44100 channels=1\n"
                              "load-module module-remap-source master=quiet.monitor source_name=silent\n"
                              "set-default-source tone\n")
            .arg(fifo("tone"), fifo("other"));
    }
    QString fifo(const char* name) const
    {
        return m_dir.filePath(QStringLiteral("%1.fifo").arg(QLatin1String(name)));
    }

    QTemporaryDir m_dir; // before the server: its modules name the fifos in here
    test::PrivatePulseServer m_server;
    std::vector<std::unique_ptr<test::PipeFeeder>> m_feeders;
};

class MeterPulse : public ::testing::TestWithParam<test::SoundServer>
{
protected:
    static void TearDownTestSuite() { s_servers.clear(); }
    // One server of each kind for the suite, started by its first test.
    static MeterServer& shared(test::SoundServer kind)
    {
        auto& server = s_servers[kind];
        if (!server) server = std::make_unique<MeterServer>(kind);
        server->server().use();
        return *server;
    }
    test::PrivatePulseServer& server() { return shared(GetParam()).server(); }
    void SetUp() override
    {
        if (!test::PrivatePulseServer::available(GetParam()))
            TARROW_MISSING_TOOL() << "no " << test::soundServerName(GetParam());
        ASSERT_TRUE(server().ready()) << "private " << test::soundServerName(GetParam()) << " did not start";
        ASSERT_EQ(
            test::PrivatePulseServer::pactl({QStringLiteral("set-default-source"), QStringLiteral("tone")}),
            0);
        ASSERT_TRUE(test::waitUntil([&] {
            hardware = std::make_unique<PulseAudioHardware>();
            return hardware->isConnected();
        }));
    }
    void TearDown() override
    {
        if (paused) kill(pid_t(server().processId()), SIGCONT);
        settle(); // give-backs still queued run against the hardware before it goes
        hardware.reset();
    }
    // Lets the device queue run what was queued there, and the answers reach this thread.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            audioDeviceQueue().sync([] {});
            QCoreApplication::processEvents();
        }
    }
    static QString serverDefault()
    {
        return test::PrivatePulseServer::pactlOutput({QStringLiteral("get-default-source")}).trimmed();
    }
    std::unique_ptr<MicrophoneViewModel> makeMeter()
    {
        return std::make_unique<MicrophoneViewModel>(
            *hardware, [] { return std::make_unique<PulseLevelRecorder>(); }, clock);
    }
    // Real audio arrives in real time: let it, tick by tick.
    void tickRealtime(int n)
    {
        for (int i = 0; i < n; ++i) {
            QThread::msleep(MicrophoneViewModel::kTickMs);
            clock.advance(MicrophoneViewModel::kTickMs);
        }
    }

    VirtualClock clock;
    std::unique_ptr<PulseAudioHardware> hardware;
    bool paused = false;
    static inline std::map<test::SoundServer, std::unique_ptr<MeterServer>> s_servers;
};

} // namespace

TEST_P(MeterPulse, SettingTheDefaultInputAcceptsSourcesOnly)
{
    // A default read right after the switch is the new one, as the meter's next switch reads it
    // (PipeWire's session manager takes a moment to make a chosen default the default).
    for (const char* name : {"other", "silent", "tone", "other"}) {
        const auto source = hardware->deviceForUID(QString::fromLatin1(name));
        ASSERT_TRUE(source) << name;
        EXPECT_EQ(hardware->setDefaultInputDevice(*source), kAudioOK) << name;
        EXPECT_EQ(hardware->defaultInputDevice(), source) << name;
        EXPECT_EQ(serverDefault(), QString::fromLatin1(name));
    }

    QString monitorIndex;
    for (const QString& line :
         test::PrivatePulseServer::pactlOutput({"list", "short", "sources"}).split('\n'))
        if (line.contains(QStringLiteral("quiet.monitor"))) monitorIndex = line.section('\t', 0, 0);
    ASSERT_FALSE(monitorIndex.isEmpty());
    EXPECT_NE(hardware->setDefaultInputDevice(monitorIndex.toUInt()), kAudioOK)
        << "a monitor is no microphone";
    EXPECT_NE(hardware->setDefaultInputDevice(9999), kAudioOK);
    EXPECT_EQ(serverDefault(), QStringLiteral("other"));
}

TEST_P(MeterPulse, RecorderMeasuresTheDefaultSourceSinceTheLastRead)
{
    struct Case
    {
        const char* source;
        float low, high;
    };
    const Case cases[] = {{"tone", -30.0f, 0.0f}, {"other", -30.0f, 0.0f}, {"silent", -160.0f, -160.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_EQ(test::PrivatePulseServer::pactl({"set-default-source", c.source}), 0);
        PulseLevelRecorder recorder;
        QString error;
        ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
        // The test sources deliver their audio in large blocks: wait for the first.
        float power = LevelRecorder::kSilenceDb;
        for (int i = 0; i < 50 && power == LevelRecorder::kSilenceDb; ++i) {
            QThread::msleep(100);
            power = recorder.averagePower();
        }
        EXPECT_GE(power, c.low);
        EXPECT_LE(power, c.high);
        recorder.stop();
        recorder.stop();
    }
}

TEST_P(MeterPulse, RecorderWithoutServerFailsWithAReason)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/tarrow-no-server");
    PulseLevelRecorder recorder;
    QString error;
    // The start does not wait for the server: the reason comes at once or through failure().
    if (recorder.start(&error)) {
        ASSERT_TRUE(test::waitUntil([&] { return !recorder.failure().isEmpty(); }));
    }
    EXPECT_FALSE(error.isEmpty() && recorder.failure().isEmpty());
    qputenv("PULSE_SERVER", saved);
}

TEST_P(MeterPulse, MeterSwitchesTheServerDefaultHearsItAndGivesItBack)
{
    auto meter = makeMeter();
    meter->startMonitoring(QStringLiteral("uid:other"));
    settle();
    EXPECT_EQ(serverDefault(), QStringLiteral("other"));
    clock.advance(MicrophoneViewModel::kSwitchSettleMs);
    ASSERT_TRUE(meter->isMonitoring());
    // The test source delivers its audio in large blocks: wait for the first (10 s at most).
    for (int i = 0; i < 200 && meter->audioLevelStatus() != MicrophoneViewModel::AudioLevelStatus::good; ++i)
        tickRealtime(1);
    EXPECT_EQ(meter->audioLevelStatus(), MicrophoneViewModel::AudioLevelStatus::good)
        << meter->currentDBLevel();
    tickRealtime(5);
    for (qreal bar : meter->audioLevels())
        EXPECT_GT(bar, 0.5);

    meter->stopMonitoring();
    settle();
    EXPECT_EQ(serverDefault(), QStringLiteral("tone"));
}

TEST_P(MeterPulse, DefaultComesBackWhenTheTestEndsMidSwitchOrWithTheMeter)
{
    for (const bool settle : {false, true}) {
        SCOPED_TRACE(settle);
        auto meter = makeMeter();
        meter->startMonitoring(QStringLiteral("uid:silent"));
        MeterPulse::settle();
        ASSERT_EQ(serverDefault(), QStringLiteral("silent"));
        if (settle) clock.advance(MicrophoneViewModel::kSwitchSettleMs);
        meter.reset();
        MeterPulse::settle();
        EXPECT_EQ(serverDefault(), QStringLiteral("tone"));
    }
    auto meter = makeMeter();
    meter->startMonitoring(QStringLiteral("uid:other"));
    settle();
    clock.advance(50);
    meter->stopMonitoring();
    clock.advance(500);
    settle();
    EXPECT_EQ(serverDefault(), QStringLiteral("tone"));
    EXPECT_FALSE(meter->isMonitoring());
}

// A tested microphone that is unplugged ends the meter: it never goes on "monitoring" whatever
// the server moved its stream to.
TEST_P(MeterPulse, MeterStopsWhenItsMicrophoneIsUnplugged)
{
    const QString module =
        test::PrivatePulseServer::pactlOutput(QStringList{QStringLiteral("load-module")} +
                                              MeterServer::briefSource(GetParam(), QStringLiteral("brief")))
            .trimmed();
    ASSERT_FALSE(module.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return hardware->deviceForUID(QStringLiteral("brief")).has_value(); }));
    auto meter = makeMeter();
    meter->startMonitoring(QStringLiteral("uid:brief"));
    settle();
    clock.advance(MicrophoneViewModel::kSwitchSettleMs);
    ASSERT_TRUE(test::waitUntil([&] { return meter->isMonitoring(); }));
    ASSERT_EQ(test::PrivatePulseServer::pactl({QStringLiteral("unload-module"), module}), 0);
    for (int i = 0; i < 100 && meter->isMonitoring(); ++i) {
        tickRealtime(1);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(meter->isMonitoring());
    settle();
    EXPECT_EQ(serverDefault(), QStringLiteral("tone"));
}

// Choosing and testing a microphone never waits on the audio server from the UI thread: the
// device list, the names on the card, the switch of the default input and its give-back all ask
// the server elsewhere, also while the server hangs (paused with SIGSTOP), and they still work.
TEST_P(MeterPulse, ChoosingAndTestingAMicrophoneNeverWaitsOnTheServerFromTheUiThread)
{
    QTemporaryDir dir;
    AppFileManager files(AppFileManager::Locations{dir.filePath("data"), {}, {}});
    UserPreferences prefs(files);
    test::UiThreadWatch watch(*hardware);
    MicrophoneManager manager(prefs, watch);
    ASSERT_TRUE(test::waitUntil([&] { return manager.availableInputs().size() == 3; }));
    EXPECT_EQ(manager.displayName(IdentifiableAudioDevice::fromUID(QStringLiteral("other"))),
              hardware->deviceName(*hardware->deviceForUID(QStringLiteral("other"))));
    manager.setInput(IdentifiableAudioDevice::fromUID(QStringLiteral("other")), true);

    auto* meter = new MicrophoneViewModel(
        watch, [] { return std::make_unique<PulseLevelRecorder>(); }, clock);
    auto card = std::make_unique<MicrophoneSelectionViewModel>(manager, prefs, meter);
    card->appear();
    ASSERT_TRUE(test::waitUntil([&] { return serverDefault() == QStringLiteral("other"); }));
    EXPECT_EQ(card->rows().size(), 4);
    card->select(QStringLiteral("meta:defaultInput"));
    card->disappear();
    ASSERT_TRUE(test::waitUntil([&] {
        return serverDefault() == QStringLiteral("tone") && !meter->isSwitching();
    })) << serverDefault().toStdString();

    // The server hangs: every step returns at once and asks it elsewhere.
    ASSERT_EQ(kill(pid_t(server().processId()), SIGSTOP), 0);
    paused = true;
    manager.refreshInputs();
    card->appear();
    card->select(QStringLiteral("uid:silent"));
    EXPECT_EQ(card->rows().size(), 4);
    card->save();
    card->disappear();
    EXPECT_EQ(watch.onUiThread().join(u',').toStdString(), "");

    ASSERT_EQ(kill(pid_t(server().processId()), SIGCONT), 0);
    paused = false;
    settle();
    ASSERT_TRUE(test::waitUntil([&] { return hardware->defaultInputDevice().has_value(); }, 10000));
    card->appear();
    ASSERT_TRUE(test::waitUntil([&] { return serverDefault() == QStringLiteral("silent"); }, 10000))
        << "the meter works again once the server answers";
    card.reset();
    settle();
    EXPECT_EQ(serverDefault(), QStringLiteral("tone"));
    EXPECT_EQ(watch.onUiThread().join(u',').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Servers, MeterPulse,
                         testing::Values(test::SoundServer::PulseAudio, test::SoundServer::PipeWire),
                         test::soundServerTestName);
