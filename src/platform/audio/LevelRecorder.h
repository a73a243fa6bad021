#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace tarrow {

// Records the system default input only to meter it: nothing is kept.
class LevelRecorder
{
public:
    static constexpr float kSilenceDb = -160.0f;

    virtual ~LevelRecorder() = default;
    // Starts on whatever is the default input now, without waiting on the audio server; false with
    // a readable reason when nothing could be set up. What fails later comes through failure().
    virtual bool start(QString* error) = 0;
    // Idempotent; no callback runs once it returns.
    virtual void stop() = 0;
    // Average power of channel 0 in dBFS over what arrived since the previous call, floored at
    // kSilenceDb; the previous value when nothing arrived meanwhile.
    virtual float averagePower() = 0;
    // The recording ended by itself (the server or the device went away); the reason, else empty.
    virtual QString failure() const = 0;
};

// Each meter makes recorders of its own.
using LevelRecorderFactory = std::function<std::unique_ptr<LevelRecorder>()>;

// The backend platformKind() selects.
LevelRecorderFactory defaultLevelRecorderFactory();

} // namespace tarrow
