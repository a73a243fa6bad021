#pragma once

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tarrow::ducker {

struct SinkVolume
{
    std::string name;
    pa_cvolume volume{};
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

    bool connected() const { return m_connected; }
    // The last PulseAudio error code (PA_ERR_*), 0 when none.
    int lastError() const { return m_error; }

    std::optional<SinkVolume> sinkByIndex(std::uint32_t index);
    std::optional<SinkVolume> sinkByName(const std::string& name);
    // 0 on success, else a PA_ERR_* code.
    int setSinkVolume(const std::string& name, const pa_cvolume& volume);

private:
    bool waitFor(pa_operation* operation);
    bool iterateUntil(bool (*done)(void*), void* data);

    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_connected = false;
    int m_error = 0;
};

} // namespace tarrow::ducker
