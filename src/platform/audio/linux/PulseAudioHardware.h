#pragma once

#include "platform/audio/AudioHardware.h"
#include "platform/audio/PropertyListenerRegistry.h"
#include "platform/audio/linux/CaptureFragment.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;
struct pa_time_event;

namespace tarrow {

// The device layer over PulseAudio (also PipeWire's pulse server), on a threaded main loop.
// An input device is a source that monitors no sink, or the default source whatever it is (a
// monitor made the default is recorded; the device list still leaves monitors out): its index is
// the device id, its name the UID, its description the display name. Sinks are listed as output
// devices by their own index. Capture is float32 at the source's rate and channel count; the read callback on
// the loop's thread is the real-time I/O thread.
//
// The server is not trusted to answer: every wait on it ends after kServerTimeoutMs, and after one
// has run out further calls fail at once until the server answers again. When the connection fails
// (the server restarted or went away) it is rebuilt with a bounded backoff; streams of the old
// connection end, and the device and default-input listeners fire once it is back.
class PulseAudioHardware final : public AudioHardware
{
public:
    PulseAudioHardware();
    ~PulseAudioHardware() override;
    PulseAudioHardware(const PulseAudioHardware&) = delete;
    PulseAudioHardware& operator=(const PulseAudioHardware&) = delete;

    static constexpr int kServerTimeoutMs = 2000;

    bool isConnected() const { return m_connected; }

    std::vector<AudioDeviceInfo> devices() override;
    std::optional<AudioDeviceID> defaultInputDevice() override;
    AudioStatus setDefaultInputDevice(AudioDeviceID device) override;
    std::optional<AudioDeviceID> deviceForUID(const QString& uid) override;
    std::optional<QString> deviceName(AudioDeviceID device) override;
    std::optional<StreamFormat> inputStreamFormat(AudioDeviceID device) override;
    std::optional<AudioDeviceID> monitoredOutput(AudioDeviceID input) override;
    AudioStatus createIOProc(AudioDeviceID device, AudioIOProcFunction fn, void* clientData,
                             AudioIOProcID* outId) override;
    AudioStatus startDevice(AudioDeviceID device, AudioIOProcID id) override;
    AudioStatus stopDevice(AudioDeviceID device, AudioIOProcID id) override;
    AudioStatus destroyIOProc(AudioDeviceID device, AudioIOProcID id) override;
    void awaitOwedAudio(AudioDeviceID device, AudioIOProcID id,
                        std::chrono::steady_clock::time_point releasedAt, int maxWaitMs) override;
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
        PulseAudioHardware* owner = nullptr;
        // Zeros handed to the callback for holes in the stream, so its timeline stays true.
        std::vector<float> silence;
        // What the current stream delivered, for the log at its end (loop lock).
        QString source;
        StreamAccount account;
        qint64 connectedMs = 0;
        qint64 firstAudioMs = -1;
        bool awaitingOwed = false; // a waiter wants to hear of every read
        qint64 owedWaitMs = -1;    // how long the stop waited for owed audio
        quint32 rate = 0;
        quint64 timelineFrames() const { return account.frames + account.holeFrames; }
    };
    Proc* runningProc(AudioIOProcID id);
    std::vector<SourceInfo> sources();
    std::optional<SourceInfo> inputSource(AudioDeviceID device);
    std::optional<SourceInfo> sourceByName(const QString& name);
    bool isInput(const SourceInfo& source);
    QString defaultSourceName();
    static void onSubscription(pa_context* c, int type, quint32 index, void* self);
    static void onRead(pa_stream* stream, size_t bytes, void* proc);
    static void onStreamState(pa_stream* stream, void* proc);
    static void onStreamMoved(pa_stream* stream, void* proc);
    static void readAvailable(Proc& proc, pa_stream* stream);
    static void endStream(Proc& proc);

    // All of these run with the loop lock held.
    pa_context* readyContext() const;
    bool waitFor(const std::function<bool()>& done);
    bool awaitOperation(pa_operation* op);
    void noteStall();
    void connectContext();
    void dropContext();
    void scheduleReconnect();
    void onContextState();
    void onContextReady();
    void finishRefresh();

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::atomic<bool> m_connected{false};
    bool m_stalled = false; // a wait ran out; cleared when the server answers again
    bool m_probing = false; // a query that clears m_stalled is under way
    bool m_shuttingDown = false;
    bool m_everReady = false;
    int m_pendingRefresh = 0; // initial state queries not yet answered
    bool m_announceRefresh = false;
    int m_retries = 0;
    pa_time_event* m_retry = nullptr;
    std::map<AudioIOProcID, std::unique_ptr<Proc>> m_procs; // guarded by the loop lock
    AudioIOProcID m_nextProc = 1;
    // Loop-thread state that detects real changes among the server's change events.
    QString m_defaultSource;
    std::map<quint32, std::pair<quint32, quint32>> m_formats;

    PropertyListenerRegistry m_listeners;
};

} // namespace tarrow
