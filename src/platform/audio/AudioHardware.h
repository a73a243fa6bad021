#pragma once

#include "platform/audio/AudioTypes.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tarrow {

// The device layer capture is written against: device ids and UIDs, the default input, input
// stream formats, an I/O callback on a real-time thread and property listeners.
// Queries may block briefly; call them from the main thread or a worker, never from the I/O
// callback or a listener callback.
class AudioHardware
{
public:
    virtual ~AudioHardware() = default;

    virtual std::vector<AudioDeviceInfo> devices() = 0;
    virtual std::optional<AudioDeviceID> defaultInputDevice() = 0;
    // Makes an input device the system default input; kAudioOK when the system took it.
    // Backends that cannot change it refuse.
    virtual AudioStatus setDefaultInputDevice(AudioDeviceID device)
    {
        Q_UNUSED(device);
        return kAudioUnsupported;
    }
    // nullopt when no input device has that UID.
    virtual std::optional<AudioDeviceID> deviceForUID(const QString& uid) = 0;
    virtual std::optional<QString> deviceName(AudioDeviceID device) = 0;
    virtual std::optional<StreamFormat> inputStreamFormat(AudioDeviceID device) = 0;
    // The output device whose own audio the input records (a virtual cable: the monitor of a sink,
    // also behind a source that remaps it); nullopt for an input that hears no output of ours.
    virtual std::optional<AudioDeviceID> monitoredOutput(AudioDeviceID input) { return std::nullopt; }

    // The I/O callback's life: create, start, stop, destroy. stopDevice first hands the callback
    // (on the calling thread) what the device has already delivered, and returns only once the
    // callback no longer runs for that registration.
    virtual AudioStatus createIOProc(AudioDeviceID device, AudioIOProcFunction fn, void* clientData,
                                     AudioIOProcID* outId) = 0;
    virtual AudioStatus startDevice(AudioDeviceID device, AudioIOProcID id) = 0;
    virtual AudioStatus stopDevice(AudioDeviceID device, AudioIOProcID id) = 0;
    virtual AudioStatus destroyIOProc(AudioDeviceID device, AudioIOProcID id) = 0;
    // Blocks until the running capture on `id` has handed the callback the audio it still owes for
    // the time up to `releasedAt`: what the server holds for it, and for a source that delivers its
    // first audio late, its timeline up to that instant. At most maxWaitMs; never on the UI thread.
    // A backend whose device hands out everything at once owes nothing.
    virtual void awaitOwedAudio(AudioDeviceID device, AudioIOProcID id,
                                std::chrono::steady_clock::time_point releasedAt, int maxWaitMs)
    {
    }

    // The callback runs on a backend thread (never the I/O thread); returns 0 when refused.
    virtual AudioListenerToken addPropertyListener(AudioObjectID object, AudioProperty property,
                                                   std::function<void()> callback) = 0;
    virtual AudioStatus removePropertyListener(AudioListenerToken token) = 0;
};

} // namespace tarrow
