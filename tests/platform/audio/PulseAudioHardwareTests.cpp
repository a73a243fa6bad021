#include "platform/audio/linux/PulseAudioHardware.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tarrow;

namespace {

// A private headless PulseAudio: a null sink (whose monitor must not count as an input), a 440 Hz
// sine source as the default input, and its own socket, runtime and home folders.
class PulseServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir(QStringLiteral("/tmp/tpa-XXXXXX"));
        const QString root = s_dir->path();
        for (const char* sub : {"home", "runtime", "pulse"}) {
            QDir().mkpath(root + '/' + sub);
            QFile::setPermissions(root + '/' + sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        s_socket = root + QStringLiteral("/native");
        QFile script(root + QStringLiteral("/server.pa"));
        if (!script.open(QIODevice::WriteOnly)) return;
        script.write(
            QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                           "load-module module-null-sink sink_name=quiet\n"
                           "load-module module-sine-source source_name=tone rate=48000 frequency=440\n"
                           "set-default-source tone\n")
                .arg(s_socket)
                .toUtf8());
        script.close();
        const QString binary = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (binary.isEmpty()) return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/pulse"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        s_server = new QProcess;
        s_server->setProcessEnvironment(env);
        s_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // As root PulseAudio refuses a per-user server unless told --system=false.
        s_server->start(binary,
                        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                         QStringLiteral("--system=false"), QStringLiteral("--use-pid-file=false"),
                         QStringLiteral("--disable-shm=true"), QStringLiteral("--log-target=stderr"),
                         QStringLiteral("--log-level=error"), QStringLiteral("-F"), script.fileName()});
        qputenv("PULSE_SERVER", "unix:" + s_socket.toUtf8());
        s_ready =
            s_server->waitForStarted() && test::waitUntil([] { return QFile::exists(s_socket); }, 10000);
    }
    static void TearDownTestSuite()
    {
        if (s_server) {
            s_server->terminate();
            if (!s_server->waitForFinished(5000)) s_server->kill(), s_server->waitForFinished(2000);
        }
        delete s_server;
        delete s_dir;
        s_server = nullptr;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            GTEST_SKIP() << "no pulseaudio";
        ASSERT_TRUE(s_ready) << "private PulseAudio did not start";
        ASSERT_TRUE(test::waitUntil([&] {
            hardware = std::make_unique<PulseAudioHardware>();
            return hardware->isConnected();
        }));
    }
    static int pactl(const QStringList& args) { return QProcess::execute(QStringLiteral("pactl"), args); }
    std::optional<AudioDeviceInfo> find(const QString& uid)
    {
        for (const auto& d : hardware->devices())
            if (d.uid == uid) return d;
        return std::nullopt;
    }

    std::unique_ptr<PulseAudioHardware> hardware;
    static inline QTemporaryDir* s_dir = nullptr;
    static inline QProcess* s_server = nullptr;
    static inline QString s_socket;
    static inline bool s_ready = false;
};

struct Recorder
{
    std::vector<float> samples = std::vector<float>(48000 * 2);
    std::atomic<size_t> frames{0};
    static void callback(const AudioInputBuffer* buffers, quint32, void* client)
    {
        auto* self = static_cast<Recorder*>(client);
        const auto* data = static_cast<const float*>(buffers[0].data);
        const size_t n = buffers[0].byteSize / 4 / buffers[0].channels;
        const size_t at = self->frames.load();
        for (size_t i = 0; i < n && at + i < self->samples.size(); ++i)
            self->samples[at + i] = data[i * buffers[0].channels];
        self->frames += n;
    }
};

} // namespace

TEST_F(PulseServer, ListsSourcesWithoutMonitorsAndSinksAsOutputs)
{
    auto tone = find(QStringLiteral("tone"));
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->inputChannels, 1u);
    EXPECT_EQ(tone->outputChannels, 0u);
    EXPECT_FALSE(find(QStringLiteral("quiet.monitor"))) << "monitor sources are not microphones";
    EXPECT_FALSE(hardware->deviceForUID(QStringLiteral("quiet.monitor")));
    auto sink = find(QStringLiteral("quiet"));
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->inputChannels, 0u);
    EXPECT_GT(sink->outputChannels, 0u);

    EXPECT_EQ(hardware->defaultInputDevice(), tone->id);
    EXPECT_EQ(hardware->deviceForUID(QStringLiteral("tone")), tone->id);
    EXPECT_FALSE(hardware->deviceName(tone->id).value_or(QString()).isEmpty());
    const auto format = hardware->inputStreamFormat(tone->id);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->sampleRate, 48000);
    EXPECT_EQ(format->channels, 1u);
}

TEST_F(PulseServer, CapturesTheToneAtItsPitch)
{
    const auto tone = hardware->deviceForUID(QStringLiteral("tone"));
    ASSERT_TRUE(tone);
    Recorder recorder;
    AudioIOProcID id = 0;
    ASSERT_EQ(hardware->createIOProc(*tone, Recorder::callback, &recorder, &id), kAudioOK);
    ASSERT_EQ(hardware->startDevice(*tone, id), kAudioOK);
    ASSERT_TRUE(test::waitUntil([&] { return recorder.frames >= 48000; }, 10000));
    ASSERT_EQ(hardware->destroyIOProc(*tone, id), kAudioOK);

    // Pitch from the upward zero crossings of one second.
    int crossings = 0;
    double energy = 0;
    for (size_t i = 1; i < 48000; ++i) {
        crossings += recorder.samples[i - 1] < 0 && recorder.samples[i] >= 0;
        energy += recorder.samples[i] * recorder.samples[i];
    }
    EXPECT_NEAR(crossings, 440, 3);
    EXPECT_GT(std::sqrt(energy / 48000), 0.01);
}

TEST_F(PulseServer, ReportsDeviceAndDefaultInputChanges)
{
    std::atomic<int> deviceChanges{0}, defaultChanges{0};
    hardware->addPropertyListener(kAudioSystemObject, AudioProperty::Devices, [&] { ++deviceChanges; });
    hardware->addPropertyListener(kAudioSystemObject, AudioProperty::DefaultInputDevice,
                                  [&] { ++defaultChanges; });
    ASSERT_EQ(pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                     QStringLiteral("source_name=second"), QStringLiteral("frequency=880")}),
              0);
    ASSERT_TRUE(test::waitUntil([&] { return deviceChanges > 0; }));
    EXPECT_EQ(defaultChanges, 0);
    ASSERT_EQ(pactl({QStringLiteral("set-default-source"), QStringLiteral("second")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return defaultChanges > 0; }));
    EXPECT_EQ(hardware->defaultInputDevice(), hardware->deviceForUID(QStringLiteral("second")));
}
