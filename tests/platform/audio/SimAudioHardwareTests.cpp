/*
 * Exercises SimAudioHardware in both ways it delivers audio. In the real-time mode the I/O
 * callback is called on a thread of its own in 10 ms cycles; in the other, pump hands over a set
 * number of frames. A Sink records channel 0 and the frame count of what arrives. The tests check
 * listener calls for device, default-input and format changes, switches that make starting or
 * adding listeners fail, and a WAV file played as a looping signal.
 */
#include "platform/audio/sim/SimAudioHardware.h"
#include "support/TestHelpers.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tarrow;

namespace {

// Records what the I/O callback saw; written only by the device thread until it is stopped.
struct Sink
{
    // Four seconds of channel 0 at 48 kHz; later frames are counted but not stored.
    std::vector<float> channel0 = std::vector<float>(48000 * 4);
    // Atomic since the test thread polls frames and cycles through waitUntil.
    std::atomic<size_t> frames{0};
    std::atomic<int> cycles{0};
    quint32 lastChannels = 0;
    std::thread::id thread;

    static void callback(const AudioInputBuffer* buffers, quint32 count, void* client)
    {
        auto* self = static_cast<Sink*>(client);
        const auto* samples = static_cast<const float*>(buffers[0].data);
        const size_t n = buffers[0].byteSize / 4 / buffers[0].channels;
        const size_t at = self->frames.load();
        for (size_t i = 0; i < n && at + i < self->channel0.size(); ++i)
            self->channel0[at + i] = samples[i * buffers[0].channels];
        self->lastChannels = buffers[0].channels;
        self->thread = std::this_thread::get_id();
        self->frames += n;
        ++self->cycles;
    }
};

} // namespace

// A real-time device plays on its own thread in 10 ms cycles and switches format on cue.
TEST(SimAudioHardware, RealtimeDevicePlaysOnItsOwnThreadAndChangesFormat)
{
    SimAudioHardware sim(SimAudioHardware::Mode::Realtime);
    const AudioDeviceID mic =
        sim.addDevice({QStringLiteral("m"), QStringLiteral("Mic"), 1, 0, 48000, false, {}});
    int formatChanges = 0;
    sim.addPropertyListener(mic, AudioProperty::InputStreamFormat, [&] { ++formatChanges; });
    Sink sink;
    AudioIOProcID id = 0;
    ASSERT_EQ(sim.createIOProc(mic, Sink::callback, &sink, &id), kAudioOK);
    ASSERT_EQ(sim.startDevice(mic, id), kAudioOK);
    ASSERT_TRUE(test::waitUntil([&] { return sink.cycles >= 3; }));
    EXPECT_NE(sink.thread, std::this_thread::get_id());
    // Each cycle is 10 ms, which is 480 frames at 48 kHz, so the total stays a multiple of 480.
    EXPECT_EQ(sink.frames % 480, 0u) << "10 ms cycles at 48 kHz";

    // The listener count is checked right after setFormat with no wait, so the change is reported
    // before setFormat returns; the running callback then sees 2 channels.
    sim.setFormat(mic, 44100, 2);
    EXPECT_EQ(formatChanges, 1);
    EXPECT_EQ(sim.inputStreamFormat(mic)->sampleRate, 44100);
    ASSERT_TRUE(test::waitUntil([&] { return sink.lastChannels == 2; }));
    ASSERT_EQ(sim.stopDevice(mic, id), kAudioOK);
    const size_t after = sink.frames;
    // 30 ms is three cycles, and no frames may arrive after stopDevice has returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(sink.frames, after) << "no callback after stop returned";
    EXPECT_EQ(sim.destroyIOProc(mic, id), kAudioOK);
}

TEST(SimAudioHardware, ScriptedDevicesListenersAndFailures)
{
    SimAudioHardware sim;
    int deviceChanges = 0, defaultChanges = 0;
    sim.addPropertyListener(kAudioSystemObject, AudioProperty::Devices, [&] { ++deviceChanges; });
    sim.addPropertyListener(kAudioSystemObject, AudioProperty::DefaultInputDevice, [&] { ++defaultChanges; });
    const AudioDeviceID mic =
        sim.addDevice({QStringLiteral("usb"), QStringLiteral("USB"), 1, 0, 48000, false, {}});
    const AudioDeviceID out =
        sim.addDevice({QStringLiteral("spk"), QStringLiteral("Speakers"), 0, 2, 48000, false, {}});
    sim.setDefaultInput(mic);
    // Each addDevice is one Devices change. setDefaultInput makes the first DefaultInputDevice
    // change, and removing that device makes the second.
    EXPECT_EQ(deviceChanges, 2);
    EXPECT_EQ(sim.deviceForUID(QStringLiteral("usb")), mic);
    EXPECT_FALSE(sim.deviceForUID(QStringLiteral("spk"))) << "output-only devices are not inputs";
    EXPECT_FALSE(sim.inputStreamFormat(out));

    // With starting set to fail, the I/O proc still registers, but startDevice returns an error.
    sim.setFailStart(mic, true);
    Sink sink;
    AudioIOProcID id = 0;
    ASSERT_EQ(sim.createIOProc(mic, Sink::callback, &sink, &id), kAudioOK);
    EXPECT_NE(sim.startDevice(mic, id), kAudioOK);
    sim.destroyIOProc(mic, id);

    sim.removeDevice(mic);
    EXPECT_EQ(deviceChanges, 3);
    EXPECT_EQ(defaultChanges, 2) << "losing the default input is a default change";
    EXPECT_FALSE(sim.defaultInputDevice());
    sim.setRefuseListeners(true);
    // A refused listener gets id 0.
    EXPECT_EQ(sim.addPropertyListener(kAudioSystemObject, AudioProperty::Devices, [] {}), 0u);
}

TEST(SimAudioHardware, PlaysWavFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ramp.wav"));
    // The RIFF size is left at zero. The fmt chunk then declares 16-bit PCM stereo at 16000 Hz,
    // with byte rate 64000 = 16000 × 4 and block align 4.
    QByteArray wav("RIFF\0\0\0\0WAVEfmt ", 16);
    auto le16 = [&](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    auto le32 = [&](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    le32(16), le16(1), le16(2), le32(16000), le32(64000), le16(4), le16(16);
    wav.append("data", 4);
    le32(4 * 100);
    // 100 frames, with the left channel at i × 100 and the right channel at -1.
    for (int i = 0; i < 100; ++i)
        le16(quint16(qint16(i * 100))), le16(quint16(qint16(-1)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav);
    f.close();

    auto signal = SimSignal::fromWavFile(path);
    ASSERT_TRUE(signal);
    ASSERT_EQ(signal->samples->size(), 100u);
    // Frame 50's left value, 5000, is scaled by 1/32768; the signal has one sample per frame, and
    // the -1 of the right channel is not mixed in.
    EXPECT_FLOAT_EQ((*signal->samples)[50], 5000 / 32768.0f);
    EXPECT_FALSE(SimSignal::fromWavFile(dir.filePath(QStringLiteral("missing.wav"))));

    SimAudioHardware sim;
    const AudioDeviceID mic =
        sim.addDevice({QStringLiteral("f"), QStringLiteral("File"), 1, 0, 16000, false, *signal});
    Sink sink;
    AudioIOProcID id = 0;
    sim.createIOProc(mic, Sink::callback, &sink, &id);
    sim.startDevice(mic, id);
    // pump delivers exactly 250 frames of the 100-frame signal, so frame 150 is frame 150 mod 100
    // = 50.
    sim.pump(mic, 250);
    EXPECT_EQ(sink.frames, 250u);
    EXPECT_FLOAT_EQ(sink.channel0[150], (*signal->samples)[50]) << "the file loops";
}
