#pragma once

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarrow::ducker {

struct SinkVolume
{
    std::string name;
    pa_cvolume volume{};
};

// One playback stream (sink input): where it plays, its volume and the process that plays it.
struct StreamInfo
{
    std::uint32_t index = 0;
    std::uint32_t sink = 0;
    pa_cvolume volume{};
    bool volumeWritable = true;
    pid_t pid = 0; // 0 when the stream does not say
};

// A sink-input event: a stream appeared (isNew) or changed.
struct StreamEvent
{
    std::uint32_t index = 0;
    bool isNew = false;
};

// One blocking connection to the PulseAudio server (PULSE_SERVER or the default), never autospawning
// one. Every call waits for its answer, at most a few seconds. Move-only.
class PulseConnection
{
public:
    PulseConnection();
    ~PulseConnection();
    PulseConnection(PulseConnection&& other) noexcept;
    PulseConnection& operator=(PulseConnection&&) = delete;
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    bool connected() const;
    // The last PulseAudio error code (PA_ERR_*), 0 when none.
    int lastError() const { return m_error; }

    std::optional<SinkVolume> sinkByIndex(std::uint32_t index);
    std::optional<SinkVolume> sinkByName(const std::string& name);
    // 0 on success, else a PA_ERR_* code.
    int setSinkVolume(const std::string& name, const pa_cvolume& volume);

    std::vector<StreamInfo> streams();
    std::optional<StreamInfo> stream(std::uint32_t index);
    int setStreamVolume(std::uint32_t index, const pa_cvolume& volume);

    // Collects sink-input events from now on; takeEvents() hands them out.
    bool followStreams();
    std::vector<StreamEvent> takeEvents();
    // Runs the connection (delivering events) for up to milliseconds; false once it is broken.
    bool run(int milliseconds);

private:
    bool waitFor(pa_operation* operation);
    bool iterateUntil(bool (*done)(void*), void* data);

    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_connected = false;
    int m_error = 0;
    std::vector<StreamEvent> m_events;
};

} // namespace tarrow::ducker
