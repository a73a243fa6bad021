/*
 * Simulates an audio hardware layer for tests: devices, the default input and IO procs live in
 * maps under m_mutex, and property listeners are fired after the lock is released. Each started IO
 * proc is fed by renderChunk(), which fills the proc's float buffer with a sine or with looped WAV
 * samples. Chunks come from pump(), called by the test, or in Realtime mode from one thread per
 * proc paced to the device's sample rate. Switches make starting, listener registration or
 * default-input changes refuse, to exercise failure paths.
 */
#include "platform/audio/sim/SimAudioHardware.h"

#include <QFile>
#include <QtEndian>
#include <chrono>
#include <cmath>
#include <numbers>

namespace tarrow {

namespace {
// setFormat() clamps channels to this so a chunk always fits the per-proc buffer.
constexpr quint32 kMaxChannels = 8;
// 192000 Hz × 0.01 s = 1920 frames, the largest chunk renderChunk() produces.
constexpr quint32 kMaxChunkFrames = 1920;         // 10 ms at 192 kHz
constexpr AudioStatus kBadDevice = 0x21646576;    // '!dev'
constexpr AudioStatus kBadProc = 0x21707263;      // '!prc'
// Returned by startDevice() when the device was set to fail.
constexpr AudioStatus kStartRefused = 0x73746f70; // 'stop'
} // namespace

struct SimAudioHardware::Device
{
    SimDeviceSpec spec;
    bool failStart = false;
};

// running is read by the realtime thread without m_mutex; phase and filePosition carry over
// between chunks so the signal continues without a break.
struct SimAudioHardware::Proc
{
    AudioDeviceID device;
    AudioIOProcFunction fn;
    void* clientData;
    std::atomic<bool> running{false};
    std::thread thread;
    double phase = 0;
    size_t filePosition = 0;
    // 8 × 1920 floats: room for the largest chunk at the most channels.
    std::vector<float> buffer = std::vector<float>(kMaxChannels * kMaxChunkFrames);
};

// Only 16-bit PCM or 32-bit float is accepted, and only the first channel of each frame is kept.
std::optional<SimSignal> SimSignal::fromWavFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return std::nullopt;
    quint16 format = 0, channels = 0, bits = 0;
    QByteArray data;
    for (qsizetype pos = 12; pos + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(pos, 4);
        // A later fmt or data chunk replaces an earlier one.
        const auto size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const char* body = bytes.constData() + pos + 8;
        if (id == "fmt " && size >= 16) {
            format = qFromLittleEndian<quint16>(body);
            channels = qFromLittleEndian<quint16>(body + 2);
            bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data") {
            data = bytes.mid(pos + 8, size);
        }
        pos += 8 + size + (size & 1);
    }
    const bool pcm16 = format == 1 && bits == 16, float32 = format == 3 && bits == 32;
    if (channels == 0 || data.isEmpty() || !(pcm16 || float32)) return std::nullopt;
    // A stereo 16-bit frame is 4 bytes; the loop steps by whole frames and reads the first sample
    // of each.
    const qsizetype frameBytes = channels * bits / 8;
    auto samples = std::make_shared<std::vector<float>>();
    for (qsizetype off = 0; off + frameBytes <= data.size(); off += frameBytes) {
        const char* p = data.constData() + off;
        // 16-bit values are scaled so -32768 becomes -1.0.
        samples->push_back(pcm16 ? qFromLittleEndian<qint16>(p) / 32768.0f : qFromLittleEndian<float>(p));
    }
    SimSignal signal;
    signal.samples = std::move(samples);
    return signal;
}

SimAudioHardware::SimAudioHardware(Mode mode) : m_mode(mode) {}

SimAudioHardware::~SimAudioHardware()
{
    // Proc ids are gathered under the lock and stopped after it is released, because stopDevice()
    // joins threads whose renderChunk() takes m_mutex.
    std::vector<AudioIOProcID> ids;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, proc] : m_procs)
            ids.push_back(id);
    }
    for (auto id : ids)
        stopDevice(0, id);
}

AudioDeviceID SimAudioHardware::addDevice(const SimDeviceSpec& spec)
{
    AudioDeviceID id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextDevice++;
        m_devices[id] = Device{spec, false};
    }
    m_listeners.fire(kAudioSystemObject, AudioProperty::Devices);
    return id;
}

void SimAudioHardware::removeDevice(AudioDeviceID device)
{
    bool wasDefault;
    {
        std::lock_guard lock(m_mutex);
        // Procs on a removed device are kept; renderChunk() then returns false for them.
        m_devices.erase(device);
        wasDefault = m_defaultInput == device;
        if (wasDefault) m_defaultInput.reset();
    }
    m_listeners.fire(kAudioSystemObject, AudioProperty::Devices);
    // DefaultInputDevice fires after Devices, and only when the removed device was the default.
    if (wasDefault) m_listeners.fire(kAudioSystemObject, AudioProperty::DefaultInputDevice);
}

void SimAudioHardware::setDefaultInput(std::optional<AudioDeviceID> device)
{
    {
        std::lock_guard lock(m_mutex);
        m_defaultInput = device;
    }
    // Fires even when the default is unchanged.
    m_listeners.fire(kAudioSystemObject, AudioProperty::DefaultInputDevice);
}

void SimAudioHardware::setFormat(AudioDeviceID device, double sampleRate, quint32 inputChannels)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = m_devices.find(device);
        // An unknown device changes nothing and fires no listener.
        if (it == m_devices.end()) return;
        it->second.spec.sampleRate = sampleRate;
        it->second.spec.inputChannels = std::min(inputChannels, kMaxChannels);
    }
    m_listeners.fire(device, AudioProperty::InputStreamFormat);
}

void SimAudioHardware::setSignal(AudioDeviceID device, const SimSignal& signal)
{
    std::lock_guard lock(m_mutex);
    // No listener is told; running procs pick up the signal at their next chunk.
    if (auto it = m_devices.find(device); it != m_devices.end()) it->second.spec.signal = signal;
}

void SimAudioHardware::setFailStart(AudioDeviceID device, bool fail)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_devices.find(device); it != m_devices.end()) it->second.failStart = fail;
}

void SimAudioHardware::setRefuseListeners(bool refuse)
{
    std::lock_guard lock(m_mutex);
    m_refuseListeners = refuse;
}

void SimAudioHardware::setRefuseDefaultInput(bool refuse)
{
    std::lock_guard lock(m_mutex);
    m_refuseDefaultInput = refuse;
}

int SimAudioHardware::runningIOProcCount() const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (auto& [id, proc] : m_procs)
        n += proc->running ? 1 : 0;
    return n;
}

bool SimAudioHardware::renderChunk(Proc& proc, quint32 maxFrames, quint32* frames, quint32* channels)
{
    // The lock is held for the whole chunk, so spec changes land between chunks, not inside one.
    std::lock_guard lock(m_mutex);
    auto it = m_devices.find(proc.device);
    // A removed device, or one with no inputs, renders nothing.
    if (it == m_devices.end() || it->second.spec.inputChannels == 0) return false;
    const SimDeviceSpec& spec = it->second.spec;
    *channels = spec.inputChannels;
    *frames = std::min({maxFrames, quint32(spec.sampleRate / 100), kMaxChunkFrames});
    // Phase step per frame: 1000 Hz at 48000 Hz advances 2π/48, about 0.131 radians.
    const double step = 2 * std::numbers::pi * spec.signal.frequency / spec.sampleRate;
    for (quint32 f = 0; f < *frames; ++f) {
        float value;
        if (spec.signal.samples && !spec.signal.samples->empty()) {
            // The WAV samples loop: with 100 samples, position 250 reads sample 50.
            value = (*spec.signal.samples)[proc.filePosition++ % spec.signal.samples->size()];
        } else {
            value = spec.signal.amplitude * float(std::sin(proc.phase));
            // Keeps the phase in [0, 2π) so it does not grow without bound.
            proc.phase = std::fmod(proc.phase + step, 2 * std::numbers::pi);
        }
        for (quint32 c = 0; c < *channels; ++c)
            proc.buffer[f * *channels + c] = c == 0 ? value : -value;
    }
    return true;
}

void SimAudioHardware::pump(AudioDeviceID device, quint32 frames)
{
    // Procs are gathered under the lock and their callbacks run without it, since renderChunk()
    // takes it for each chunk.
    std::vector<Proc*> procs;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, proc] : m_procs)
            if (proc->device == device && proc->running) procs.push_back(proc.get());
    }
    for (Proc* proc : procs) {
        // Splits the request into chunks of at most 10 ms: 1000 frames at 48000 Hz go out as 480,
        // 480 and 40.
        for (quint32 left = frames; left > 0;) {
            quint32 n = 0, channels = 0;
            // Stops feeding this proc once its device is gone or has no inputs.
            if (!renderChunk(*proc, left, &n, &channels)) break;
            // The byte size is frames × channels × 4, the size of a float sample.
            const AudioInputBuffer buffer{proc->buffer.data(), n * channels * 4, channels};
            proc->fn(&buffer, 1, proc->clientData);
            left -= n;
        }
    }
}

void SimAudioHardware::runRealtime(Proc* proc)
{
    using namespace std::chrono;
    // Deadlines advance from a fixed start, so time spent in callbacks does not make the chunks
    // drift.
    auto next = steady_clock::now();
    while (proc->running.load()) {
        quint32 frames = 0, channels = 0;
        double rate = 0;
        if (renderChunk(*proc, kMaxChunkFrames, &frames, &channels)) {
            {
                std::lock_guard lock(m_mutex);
                auto it = m_devices.find(proc->device);
                rate = it != m_devices.end() ? it->second.spec.sampleRate : 0;
            }
            const AudioInputBuffer buffer{proc->buffer.data(), frames * channels * 4, channels};
            proc->fn(&buffer, 1, proc->clientData);
        }
        // 480 frames at 48000 Hz add 10 ms; with no rate, as when the device is gone, the thread
        // still ticks every 10 ms until stopped.
        next += rate > 0 ? duration_cast<steady_clock::duration>(duration<double>(frames / rate))
                         : milliseconds(10);
        std::this_thread::sleep_until(next);
    }
}

std::vector<AudioDeviceInfo> SimAudioHardware::devices()
{
    std::lock_guard lock(m_mutex);
    std::vector<AudioDeviceInfo> list;
    // A copy taken under the lock.
    for (auto& [id, d] : m_devices)
        list.push_back(
            {id, d.spec.uid, d.spec.name, d.spec.inputChannels, d.spec.outputChannels, d.spec.isAggregate});
    return list;
}

std::optional<AudioDeviceID> SimAudioHardware::defaultInputDevice()
{
    std::lock_guard lock(m_mutex);
    return m_defaultInput;
}

AudioStatus SimAudioHardware::setDefaultInputDevice(AudioDeviceID device)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = m_devices.find(device);
        // Refused when the switch is set, the device is unknown or it has no inputs.
        if (m_refuseDefaultInput || it == m_devices.end() || it->second.spec.inputChannels == 0)
            return kAudioUnsupported;
    }
    // Called after the lock is released, since setDefaultInput() takes it and then notifies
    // listeners.
    setDefaultInput(device);
    return kAudioOK;
}

std::optional<AudioDeviceID> SimAudioHardware::deviceForUID(const QString& uid)
{
    std::lock_guard lock(m_mutex);
    for (auto& [id, d] : m_devices)
        if (d.spec.uid == uid && d.spec.inputChannels > 0) return id;
    return std::nullopt;
}

std::optional<QString> SimAudioHardware::deviceName(AudioDeviceID device)
{
    std::lock_guard lock(m_mutex);
    auto it = m_devices.find(device);
    // An empty name is reported as no name.
    if (it == m_devices.end() || it->second.spec.name.isEmpty()) return std::nullopt;
    return it->second.spec.name;
}

std::optional<StreamFormat> SimAudioHardware::inputStreamFormat(AudioDeviceID device)
{
    std::lock_guard lock(m_mutex);
    auto it = m_devices.find(device);
    if (it == m_devices.end() || it->second.spec.inputChannels == 0) return std::nullopt;
    // Reports the device's rate and channel count with 32 bits, matching the float samples
    // renderChunk() produces.
    return StreamFormat{it->second.spec.sampleRate, it->second.spec.inputChannels, 32, true};
}

AudioStatus SimAudioHardware::createIOProc(AudioDeviceID device, AudioIOProcFunction fn, void* clientData,
                                           AudioIOProcID* outId)
{
    std::lock_guard lock(m_mutex);
    // Fails for an unknown device, a null callback or a null output pointer.
    if (!m_devices.count(device) || !fn || !outId) return kBadDevice;
    auto proc = std::make_unique<Proc>();
    proc->device = device;
    proc->fn = fn;
    proc->clientData = clientData;
    *outId = m_nextProc++;
    m_procs[*outId] = std::move(proc);
    return kAudioOK;
}

AudioStatus SimAudioHardware::startDevice(AudioDeviceID device, AudioIOProcID id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_procs.find(id);
    if (it == m_procs.end()) return kBadProc;
    auto dev = m_devices.find(it->second->device);
    if (dev == m_devices.end()) return kBadDevice;
    if (dev->second.failStart) return kStartRefused;
    Proc* proc = it->second.get();
    // Starting a running proc again is a no-op that succeeds.
    if (proc->running.exchange(true)) return kAudioOK;
    // Only Realtime mode starts a thread; otherwise chunks flow only when pump() is called.
    if (m_mode == Mode::Realtime) proc->thread = std::thread([this, proc] { runRealtime(proc); });
    return kAudioOK;
}

AudioStatus SimAudioHardware::stopDevice(AudioDeviceID, AudioIOProcID id)
{
    Proc* proc;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_procs.find(id);
        if (it == m_procs.end()) return kBadProc;
        proc = it->second.get();
    }
    // The join happens outside the lock because the thread's renderChunk() takes m_mutex.
    proc->running = false;
    if (proc->thread.joinable()) proc->thread.join();
    return kAudioOK;
}

AudioStatus SimAudioHardware::destroyIOProc(AudioDeviceID device, AudioIOProcID id)
{
    // Stops and joins first, so no thread uses the Proc after erase frees it.
    stopDevice(device, id);
    std::lock_guard lock(m_mutex);
    return m_procs.erase(id) ? kAudioOK : kBadProc;
}

AudioListenerToken SimAudioHardware::addPropertyListener(AudioObjectID object, AudioProperty property,
                                                         std::function<void()> callback)
{
    {
        std::lock_guard lock(m_mutex);
        // A refused registration returns token 0.
        if (m_refuseListeners) return 0;
    }
    return m_listeners.add(object, property, std::move(callback));
}

AudioStatus SimAudioHardware::removePropertyListener(AudioListenerToken token)
{
    // An unknown token reports kBadProc.
    return m_listeners.remove(token) ? kAudioOK : kBadProc;
}

} // namespace tarrow
