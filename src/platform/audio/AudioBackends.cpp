#include "platform/audio/LevelRecorder.h"
#include "platform/audio/linux/PulseLevelRecorder.h"
#include "platform/audio/sim/SimLevelRecorder.h"
#include "platform/foundation/Platform.h"

namespace tarrow {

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
