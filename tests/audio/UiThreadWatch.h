#pragma once

#include "ForwardingAudioHardware.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <QThread>

namespace tarrow::test {

// Another device layer (the sim or the real one), with every call that waits on the audio server
// noted when it is made on the UI (main) thread.
class UiThreadWatch final : public ForwardingAudioHardware
{
public:
    explicit UiThreadWatch(AudioHardware& inner) : ForwardingAudioHardware(inner) {}
    QStringList onUiThread() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    std::vector<AudioDeviceInfo> devices() override { return note("devices"), m_inner.devices(); }
    std::optional<AudioDeviceID> defaultInputDevice() override
    {
        return note("defaultInputDevice"), m_inner.defaultInputDevice();
    }
    AudioStatus setDefaultInputDevice(AudioDeviceID d) override
    {
        return note("setDefaultInputDevice"), m_inner.setDefaultInputDevice(d);
    }
    std::optional<AudioDeviceID> deviceForUID(const QString& uid) override
    {
        return note("deviceForUID"), m_inner.deviceForUID(uid);
    }
    std::optional<QString> deviceName(AudioDeviceID d) override
    {
        return note("deviceName"), m_inner.deviceName(d);
    }
    std::optional<StreamFormat> inputStreamFormat(AudioDeviceID d) override
    {
        return note("inputStreamFormat"), m_inner.inputStreamFormat(d);
    }
    AudioStatus createIOProc(AudioDeviceID d, AudioIOProcFunction fn, void* data, AudioIOProcID* id) override
    {
        return note("createIOProc"), m_inner.createIOProc(d, fn, data, id);
    }
    AudioStatus startDevice(AudioDeviceID d, AudioIOProcID id) override
    {
        return note("startDevice"), m_inner.startDevice(d, id);
    }
    // stopDevice, destroyIOProc and the listeners pass through unnoted: a stop only disconnects,
    // listeners are kept locally.

private:
    void note(const char* call)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
        QMutexLocker lock(&m_mutex);
        m_calls << QString::fromLatin1(call);
    }

    mutable QMutex m_mutex;
    QStringList m_calls;
};

} // namespace tarrow::test
