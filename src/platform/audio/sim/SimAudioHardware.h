#pragma once

#include "platform/audio/AudioHardware.h"
#include "platform/audio/PropertyListenerRegistry.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace tarrow {

// What a scripted input device plays: a sine on channel 0 (the other channels carry its inverse,
// so a mixdown would cancel out), or mono samples from a WAV file, looped.
struct SimSignal
{
    double frequency = 440.0;
    float amplitude = 0.25f;
    std::shared_ptr<const std::vector<float>> samples; // when set, played instead of the sine

    static SimSignal sine(double frequency, float amplitude) { return {frequency, amplitude, {}}; }
    // nullopt when the file is not a readable 16-bit or float WAV; stereo files keep channel 0.
    static std::optional<SimSignal> fromWavFile(const QString& path);
};

struct SimDeviceSpec
{
    QString uid;
    QString name;
    quint32 inputChannels = 1;
    quint32 outputChannels = 0;
    double sampleRate = 48000;
    bool isAggregate = false;
    SimSignal signal;
};

// A scriptable device layer. Devices play at their own rate and format on their own thread in
// 10 ms chunks (Realtime) or only when pump() is called (Pump, for deterministic tests). Devices
// appear, vanish and change format on cue; startDevice fails when told. Listener callbacks run
// synchronously on the thread that changed the script.
class SimAudioHardware final : public AudioHardware
{
public:
    enum class Mode { Realtime, Pump };
    explicit SimAudioHardware(Mode mode = Mode::Pump);
    ~SimAudioHardware() override;

    AudioDeviceID addDevice(const SimDeviceSpec& spec);
    void removeDevice(AudioDeviceID device);
    void setDefaultInput(std::optional<AudioDeviceID> device);
    void setFormat(AudioDeviceID device, double sampleRate, quint32 inputChannels);
    void setSignal(AudioDeviceID device, const SimSignal& signal);
    void setFailStart(AudioDeviceID device, bool fail);
    void setRefuseListeners(bool refuse);
    void setRefuseDefaultInput(bool refuse);
    // Pump mode: delivers frames to every started callback of the device, in 10 ms chunks.
    void pump(AudioDeviceID device, quint32 frames);
    int runningIOProcCount() const;

    std::vector<AudioDeviceInfo> devices() override;
    std::optional<AudioDeviceID> defaultInputDevice() override;
    // Refused for a device that is gone or has no input, and while setRefuseDefaultInput is on.
    AudioStatus setDefaultInputDevice(AudioDeviceID device) override;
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

private:
    struct Device;
    struct Proc;
    void runRealtime(Proc* proc);
    bool renderChunk(Proc& proc, quint32 maxFrames, quint32* frames, quint32* channels);

    const Mode m_mode;
    mutable std::mutex m_mutex;
    std::map<AudioDeviceID, Device> m_devices;
    std::map<AudioIOProcID, std::unique_ptr<Proc>> m_procs;
    PropertyListenerRegistry m_listeners;
    std::optional<AudioDeviceID> m_defaultInput;
    AudioDeviceID m_nextDevice = 40;
    AudioIOProcID m_nextProc = 1;
    bool m_refuseListeners = false;
    bool m_refuseDefaultInput = false;
};

} // namespace tarrow
