#include "PulseConnection.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>

#include <chrono>
#include <utility>

namespace tarrow::ducker {

namespace {
constexpr auto kTimeout = std::chrono::seconds(5);

struct SinkQuery
{
    std::optional<SinkVolume> sink;
    bool done = false;
};

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data)
{
    auto* query = static_cast<SinkQuery*>(data);
    if (eol != 0) {
        query->done = true;
        return;
    }
    if (info && !query->sink) query->sink = SinkVolume{info->name ? info->name : "", info->volume};
}

void onSuccess(pa_context*, int success, void* data)
{
    *static_cast<int*>(data) = success ? 1 : 0;
}
} // namespace

PulseConnection::PulseConnection()
{
    m_loop = pa_mainloop_new();
    if (!m_loop) return;
    m_context = pa_context_new(pa_mainloop_get_api(m_loop), "ducker");
    if (!m_context) return;
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_error = pa_context_errno(m_context);
        return;
    }
    iterateUntil(
        [](void* c) {
            const pa_context_state_t s = pa_context_get_state(static_cast<pa_context*>(c));
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        },
        m_context);
    m_connected = pa_context_get_state(m_context) == PA_CONTEXT_READY;
    if (!m_connected) m_error = m_error ? m_error : pa_context_errno(m_context);
    if (!m_connected && m_error == 0) m_error = PA_ERR_CONNECTIONREFUSED;
}

PulseConnection::~PulseConnection()
{
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop) pa_mainloop_free(m_loop);
}

PulseConnection::PulseConnection(PulseConnection&& other) noexcept
    : m_loop(std::exchange(other.m_loop, nullptr)), m_context(std::exchange(other.m_context, nullptr)),
      m_connected(std::exchange(other.m_connected, false)), m_error(other.m_error)
{
}

bool PulseConnection::iterateUntil(bool (*done)(void*), void* data)
{
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!done(data)) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (pa_mainloop_prepare(m_loop, int(left.count())) < 0 || pa_mainloop_poll(m_loop) < 0 ||
            pa_mainloop_dispatch(m_loop) < 0)
            return false;
    }
    return true;
}

bool PulseConnection::waitFor(pa_operation* operation)
{
    if (!operation) {
        m_error = pa_context_errno(m_context);
        return false;
    }
    const bool finished = iterateUntil(
        [](void* op) {
            return pa_operation_get_state(static_cast<pa_operation*>(op)) != PA_OPERATION_RUNNING;
        },
        operation);
    if (!finished) {
        pa_operation_cancel(operation);
        m_error = PA_ERR_TIMEOUT;
    }
    pa_operation_unref(operation);
    return finished;
}

std::optional<SinkVolume> PulseConnection::sinkByIndex(std::uint32_t index)
{
    if (!m_connected) return std::nullopt;
    SinkQuery query;
    if (!waitFor(pa_context_get_sink_info_by_index(m_context, index, onSinkInfo, &query)))
        return std::nullopt;
    if (!query.sink) m_error = pa_context_errno(m_context) ? pa_context_errno(m_context) : PA_ERR_NOENTITY;
    return query.sink;
}

std::optional<SinkVolume> PulseConnection::sinkByName(const std::string& name)
{
    if (!m_connected) return std::nullopt;
    SinkQuery query;
    if (!waitFor(pa_context_get_sink_info_by_name(m_context, name.c_str(), onSinkInfo, &query)))
        return std::nullopt;
    if (!query.sink) m_error = pa_context_errno(m_context) ? pa_context_errno(m_context) : PA_ERR_NOENTITY;
    return query.sink;
}

int PulseConnection::setSinkVolume(const std::string& name, const pa_cvolume& volume)
{
    if (!m_connected) return m_error ? m_error : PA_ERR_CONNECTIONREFUSED;
    int success = -1;
    if (!waitFor(pa_context_set_sink_volume_by_name(m_context, name.c_str(), &volume, onSuccess, &success)))
        return m_error;
    if (success != 1) return pa_context_errno(m_context) ? pa_context_errno(m_context) : PA_ERR_UNKNOWN;
    return 0;
}

} // namespace tarrow::ducker
