#include "platform/audio/AudioHardware.h"
#include "platform/audio/LevelRecorder.h"
#include "platform/audio/SystemSounds.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseLevelRecorder.h"
#include "platform/audio/linux/QtSystemSounds.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/audio/sim/SimLevelRecorder.h"
#include "platform/audio/sim/SimSystemSounds.h"
#include "platform/foundation/Platform.h"

namespace tarrow {

namespace {
// A headless machine gets one microphone playing a tone and one output device.
AudioHardware* makeSimHardware()
{
    auto* sim = new SimAudioHardware(SimAudioHardware::Mode::Realtime);
    const AudioDeviceID mic =
        sim->addDevice({QStringLiteral("sim-microphone"), QStringLiteral("Sim Microphone"), 1, 0, 48000,
                        false, SimSignal::sine(440, 0.2f)});
    sim->addDevice({QStringLiteral("sim-speakers"), QStringLiteral("Sim Speakers"), 0, 2, 48000, false, {}});
    sim->setDefaultInput(mic);
    return sim;
}
} // namespace

AudioHardware& AudioHardware::shared()
{
    static AudioHardware* hardware = platformKind() == PlatformKind::Linux
                                         ? static_cast<AudioHardware*>(new PulseAudioHardware)
                                         : makeSimHardware();
    return *hardware;
}

SystemSounds& SystemSounds::shared()
{
    static SystemSounds* sounds = platformKind() == PlatformKind::Linux
                                      ? static_cast<SystemSounds*>(new QtSystemSounds)
                                      : new SimSystemSounds;
    return *sounds;
}

LevelRecorderFactory defaultLevelRecorderFactory()
{
    if (platformKind() == PlatformKind::Linux) return [] { return std::make_unique<PulseLevelRecorder>(); };
    // A headless machine's microphone speaks at a steady, good level.
    static const auto script = [] {
        auto s = std::make_shared<SimLevelScript>();
        s->power = -30.0f;
        return s;
    }();
    return SimLevelRecorder::factory(script);
}

} // namespace tarrow
