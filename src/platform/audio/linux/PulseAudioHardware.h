#pragma once

#include "platform/audio/AudioHardware.h"
#include "platform/audio/PropertyListenerRegistry.h"

#include <map>
#include <memory>
#include <mutex>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace tarrow {

// The device layer over PulseAudio (also PipeWire's pulse server), on a threaded main loop.
// An input device is a source that monitors no sink: its index is the device id, its name the
// UID, its description the display name. Sinks are listed as output devices by their own index.
// Capture is float32 at the source's rate and channel count; the read callback on the loop's
// thread is the real-time I/O thread.
class PulseAudioHardware final : public AudioHardware
{
public:
    PulseAudioHardware();
    ~PulseAudioHardware() override;
    PulseAudioHardware(const PulseAudioHardware&) = delete;
    PulseAudioHardware& operator=(const PulseAudioHardware&) = delete;

    bool isConnected() const { return m_connected; }

    std::vector<AudioDeviceInfo> devices() override;
    std::optional<AudioDeviceID> defaultInputDevice() override;
    std::optional<AudioDeviceID> deviceForUID(const QString& uid) override;
    std::optional<QString> deviceName(AudioDeviceID device) override;
    std::optional<StreamFormat> inputStreamFormat(AudioDeviceID device) override;
    AudioStatus createIOProc(AudioDeviceID device, AudioIOProcFunction fn, void* clientData,
                             AudioIOProcID* outId) override;
    AudioStatus startDevice(AudioDeviceID device, AudioIOProcID id) override;
    AudioStatus stopDevice(AudioDeviceID device, AudioIOProcID id) override;
    AudioStatus destroyIOProc(AudioDeviceID device, AudioIOProcID id) override;
    AudioListenerToken addPropertyListener(AudioObjectID object, AudioProperty property,
                                           std::function<void()> callback) override;
    AudioStatus removePropertyListener(AudioListenerToken token) override;

    struct SourceInfo
    {
        quint32 index = 0;
        QString name;
        QString description;
        quint32 channels = 0;
        quint32 rate = 0;
        bool isMonitor = false;
    };

private:
    struct Proc
    {
        AudioDeviceID device;
        AudioIOProcFunction fn;
        void* clientData;
        pa_stream* stream = nullptr;
    };
    std::vector<SourceInfo> sources();
    std::optional<SourceInfo> inputSource(AudioDeviceID device);
    QString defaultSourceName();
    static void onSubscription(pa_context* c, int type, quint32 index, void* self);
    static void onRead(pa_stream* stream, size_t bytes, void* proc);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_connected = false;
    std::map<AudioIOProcID, std::unique_ptr<Proc>> m_procs; // guarded by the loop lock
    AudioIOProcID m_nextProc = 1;
    // Loop-thread state that detects real changes among the server's change events.
    QString m_defaultSource;
    std::map<quint32, std::pair<quint32, quint32>> m_formats;

    PropertyListenerRegistry m_listeners;
};

} // namespace tarrow
