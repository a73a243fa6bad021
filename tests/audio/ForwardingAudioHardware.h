/*
 * Wraps another AudioHardware and passes each overridden call straight to it, returning its result
 * unchanged. A test double derives from this, overrides only the calls it wants to watch or alter,
 * and uses the protected reference to reach the wrapped layer for the rest.
 */
#pragma once

#include "platform/audio/AudioHardware.h"

namespace tarrow::test {

// Another device layer passed through unchanged: a test double overrides only the calls it bends.
class ForwardingAudioHardware : public AudioHardware
{
public:
    // Only a reference is kept, so the wrapped layer must outlive this object.
    explicit ForwardingAudioHardware(AudioHardware& inner) : m_inner(inner) {}

    std::vector<AudioDeviceInfo> devices() override { return m_inner.devices(); }
    std::optional<AudioDeviceID> defaultInputDevice() override { return m_inner.defaultInputDevice(); }
    AudioStatus setDefaultInputDevice(AudioDeviceID d) override { return m_inner.setDefaultInputDevice(d); }
    std::optional<AudioDeviceID> deviceForUID(const QString& uid) override
    {
        return m_inner.deviceForUID(uid);
    }
    std::optional<QString> deviceName(AudioDeviceID d) override { return m_inner.deviceName(d); }
    std::optional<StreamFormat> inputStreamFormat(AudioDeviceID d) override
    {
        return m_inner.inputStreamFormat(d);
    }
    std::optional<AudioDeviceID> monitoredOutput(AudioDeviceID d) override
    {
        return m_inner.monitoredOutput(d);
    }
    AudioStatus createIOProc(AudioDeviceID d, AudioIOProcFunction fn, void* data, AudioIOProcID* id) override
    {
        return m_inner.createIOProc(d, fn, data, id);
    }
    AudioStatus startDevice(AudioDeviceID d, AudioIOProcID id) override { return m_inner.startDevice(d, id); }
    AudioStatus stopDevice(AudioDeviceID d, AudioIOProcID id) override { return m_inner.stopDevice(d, id); }
    AudioStatus destroyIOProc(AudioDeviceID d, AudioIOProcID id) override
    {
        return m_inner.destroyIOProc(d, id);
    }
    void awaitOwedAudio(AudioDeviceID d, AudioIOProcID id, std::chrono::steady_clock::time_point releasedAt,
                        int maxWaitMs) override
    {
        m_inner.awaitOwedAudio(d, id, releasedAt, maxWaitMs);
    }
    AudioListenerToken addPropertyListener(AudioObjectID o, AudioProperty p,
                                           std::function<void()> cb) override
    {
        // The callback is moved on, so the token comes from the wrapped layer, and
        // removePropertyListener hands that same token back to it.
        return m_inner.addPropertyListener(o, p, std::move(cb));
    }
    AudioStatus removePropertyListener(AudioListenerToken t) override
    {
        return m_inner.removePropertyListener(t);
    }

protected:
    // Protected so that a subclass can do its own work and then delegate to the wrapped layer.
    AudioHardware& m_inner;
};

} // namespace tarrow::test
