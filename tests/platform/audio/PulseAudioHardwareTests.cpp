/*
 * Runs PulseAudioHardware against a private PulseAudio server shared by the whole suite, with a
 * 440 Hz sine source as the default input and a null sink whose monitor must stay out of the
 * microphone list. Each test starts from a fresh PulseAudioHardware made in SetUp. Capturing tests
 * register a Recorder callback with createIOProc, start the device, poll the Recorder's frame
 * count and destroy the I/O proc before checking. Other tests change the server with pactl and
 * wait for the hardware to report new devices, a new default or a lost source.
 */
#include "platform/audio/PrivatePulseServer.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "support/TestHelpers.h"

#include "support/MissingTool.h"
#include <QScopeGuard>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tarrow;

namespace {

class PulseServer : public ::testing::Test
{
protected:
    // One server serves every test of the suite; it exists before the first SetUp and is deleted
    // after the last test.
    static void SetUpTestSuite() { s_server = new test::TonePulseServer; }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        if (!test::PrivatePulseServer::available()) TARROW_MISSING_TOOL() << "no pulseaudio";
        ASSERT_TRUE(s_server->ready()) << "private PulseAudio did not start";
        s_server->use(); // another test may have pointed this process at a server of its own
        // A connection can fail while the server settles, so a new PulseAudioHardware is made on
        // each try until one reports it is connected.
        ASSERT_TRUE(test::waitUntil([&] {
            hardware = std::make_unique<PulseAudioHardware>();
            return hardware->isConnected();
        }));
    }
    static int pactl(const QStringList& args) { return test::PrivatePulseServer::pactl(args); }
    // Searches devices() linearly by UID and returns nullopt when no listed device has it; this is
    // how the tests tell that a device is left out of the list.
    std::optional<AudioDeviceInfo> find(const QString& uid)
    {
        for (const auto& d : hardware->devices())
            if (d.uid == uid) return d;
        return std::nullopt;
    }

    std::unique_ptr<PulseAudioHardware> hardware;
    static inline test::TonePulseServer* s_server = nullptr;
};

struct Recorder
{
    // Room for 96000 channel-0 samples; writes past that are dropped, but frames keeps counting.
    std::vector<float> samples = std::vector<float>(48000 * 2);
    // Atomic because the test's waitUntil loops poll it while callbacks add to it.
    std::atomic<size_t> frames{0};
    static void callback(const AudioInputBuffer* buffers, quint32, void* client)
    {
        auto* self = static_cast<Recorder*>(client);
        const auto* data = static_cast<const float*>(buffers[0].data);
        // Frame count of the buffer, taking each sample as a 4-byte float: bytes / 4 / channels.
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

    // The default input resolves to the same id as the listed tone source, both through
    // defaultInputDevice and through deviceForUID.
    EXPECT_EQ(hardware->defaultInputDevice(), tone->id);
    EXPECT_EQ(hardware->deviceForUID(QStringLiteral("tone")), tone->id);
    EXPECT_FALSE(hardware->deviceName(tone->id).value_or(QString()).isEmpty());
    const auto format = hardware->inputStreamFormat(tone->id);
    ASSERT_TRUE(format);
    // The format matches the module's rate=48000 and the sine source's single channel.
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
    // 48000 frames is one second at the source's rate; up to 10 s is allowed for it.
    ASSERT_TRUE(test::waitUntil([&] { return recorder.frames >= 48000; }, 10000));
    ASSERT_EQ(hardware->destroyIOProc(*tone, id), kAudioOK);

    // Pitch from the upward zero crossings of one second.
    int crossings = 0;
    double energy = 0;
    // One second at 48 kHz holds about 440 upward zero crossings of the 440 Hz tone, within 3. The
    // RMS above 0.01 checks that the samples carry real signal rather than small sign flips around
    // zero.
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
    // Adding a source fires only the Devices listener; the default input changes only with the
    // set-default-source below.
    ASSERT_EQ(pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                     QStringLiteral("source_name=second"), QStringLiteral("frequency=880")}),
              0);
    ASSERT_TRUE(test::waitUntil([&] { return deviceChanges > 0; }));
    EXPECT_EQ(defaultChanges, 0);
    ASSERT_EQ(pactl({QStringLiteral("set-default-source"), QStringLiteral("second")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return defaultChanges > 0; }));
    EXPECT_EQ(hardware->defaultInputDevice(), hardware->deviceForUID(QStringLiteral("second")));
}

// A source that goes away mid-capture ends its stream; stopping afterwards is clean.
TEST_F(PulseServer, SourceThatVanishesWhileCapturingStopsCleanly)
{
    // load-module prints the new module's index, which is kept so the module can be unloaded
    // later.
    const QString module = test::PrivatePulseServer::pactlOutput(
                               {QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                                QStringLiteral("source_name=brief"), QStringLiteral("frequency=300")})
                               .trimmed();
    ASSERT_FALSE(module.isEmpty());
    const auto brief = hardware->deviceForUID(QStringLiteral("brief"));
    ASSERT_TRUE(brief);
    Recorder recorder;
    AudioIOProcID id = 0;
    ASSERT_EQ(hardware->createIOProc(*brief, Recorder::callback, &recorder, &id), kAudioOK);
    ASSERT_EQ(hardware->startDevice(*brief, id), kAudioOK);
    ASSERT_TRUE(test::waitUntil([&] { return recorder.frames > 0; }));
    ASSERT_EQ(pactl({QStringLiteral("unload-module"), module}), 0);
    // The hardware drops the source from its lookups once the module is gone. Destroying the
    // registration must still succeed, and starting it afterwards must fail.
    ASSERT_TRUE(test::waitUntil([&] { return !hardware->deviceForUID(QStringLiteral("brief")); }));
    EXPECT_EQ(hardware->destroyIOProc(*brief, id), kAudioOK);
    EXPECT_NE(hardware->startDevice(*brief, id), kAudioOK) << "the registration is gone";
}

// A sink's monitor that the user (or the desktop) made the default source is the input: people
// record a meeting or a virtual cable that way. It was refused ("The microphone could not be
// started."). It stays out of the microphone list, and a monitor that is not the default is still
// no input.
TEST_F(PulseServer, MonitorMadeTheDefaultSourceIsRecorded)
{
    const QString sine =
        test::PrivatePulseServer::pactlOutput({QStringLiteral("load-module"), QStringLiteral("module-sine"),
                                               QStringLiteral("sink=quiet"), QStringLiteral("frequency=600")})
            .trimmed();
    ASSERT_FALSE(sine.isEmpty()) << "something plays into the sink, so its monitor hands out audio";
    ASSERT_EQ(pactl({QStringLiteral("set-default-source"), QStringLiteral("quiet.monitor")}), 0);
    // The guard puts tone back as the default and unloads the sine on any exit, including an
    // ASSERT returning early, because the server is shared with the suite's later tests.
    const auto restore = qScopeGuard([&] {
        pactl({QStringLiteral("set-default-source"), QStringLiteral("tone")});
        pactl({QStringLiteral("unload-module"), sine});
    });

    std::optional<AudioDeviceID> monitor;
    // The assignment inside the lambda keeps the last id seen, so monitor holds the default input
    // once the change reaches the hardware.
    ASSERT_TRUE(test::waitUntil([&] { return (monitor = hardware->defaultInputDevice()).has_value(); }));
    // While it is the default, the monitor resolves by UID, has a name and has a format, yet find
    // still leaves it out of devices().
    EXPECT_EQ(hardware->deviceForUID(QStringLiteral("quiet.monitor")), monitor);
    EXPECT_FALSE(find(QStringLiteral("quiet.monitor"))) << "still no microphone in the list";
    EXPECT_TRUE(hardware->deviceName(*monitor).has_value());
    ASSERT_TRUE(hardware->inputStreamFormat(*monitor).has_value());

    Recorder recorder;
    AudioIOProcID id = 0;
    ASSERT_EQ(hardware->createIOProc(*monitor, Recorder::callback, &recorder, &id), kAudioOK);
    ASSERT_EQ(hardware->startDevice(*monitor, id), kAudioOK);
    EXPECT_TRUE(test::waitUntil([&] { return recorder.frames > 0; }, 10000));
    EXPECT_EQ(hardware->destroyIOProc(*monitor, id), kAudioOK);

    // Once the default is a microphone again, the monitor is no input.
    ASSERT_EQ(pactl({QStringLiteral("set-default-source"), QStringLiteral("tone")}), 0);
    // Waits until the hardware sees tone as the default again; after that the monitor neither
    // resolves by UID nor can be made the default from here.
    ASSERT_TRUE(test::waitUntil(
        [&] { return hardware->defaultInputDevice() == hardware->deviceForUID(QStringLiteral("tone")); }));
    EXPECT_FALSE(hardware->deviceForUID(QStringLiteral("quiet.monitor")));
    EXPECT_NE(hardware->setDefaultInputDevice(*monitor), kAudioOK);
}
