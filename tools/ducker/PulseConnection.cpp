/*
 * Drives the asynchronous PulseAudio client API synchronously on a private main loop. Each call
 * starts a request, then runs the loop until the request ends or five seconds pass. Callbacks fill
 * query structs that live on the caller's stack, and failures are kept in m_error as PulseAudio
 * error codes. After followStreams, sink-input events collect in m_events whenever the loop runs,
 * through run or any other request, and takeEvents drains them.
 */
#include "PulseConnection.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>

#include <pulse/subscribe.h>

#include <chrono>
#include <cstdlib>
#include <utility>

namespace tarrow::ducker {

namespace {
constexpr auto kTimeout = std::chrono::seconds(5);

// onSinkInfo keeps only the first sink reported and sets done once the end marker or an error
// marker arrives.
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

struct StreamQuery
{
    std::vector<StreamInfo> streams;
};

void onStreamInfo(pa_context*, const pa_sink_input_info* info, int eol, void* data)
{
    if (eol != 0 || !info) return;
    // The process id comes from the stream's property list and stays 0 when the client did not set
    // it.
    StreamInfo stream{info->index, info->sink, info->volume, info->volume_writable != 0, 0};
    if (const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID))
        stream.pid = pid_t(std::strtol(pid, nullptr, 10));
    static_cast<StreamQuery*>(data)->streams.push_back(stream);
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
    // With NOAUTOSPAWN, a missing server is reported as an error rather than started.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_error = pa_context_errno(m_context);
        return;
    }
    // Waits until the context is ready or has failed or terminated, within the five-second limit.
    iterateUntil(
        [](void* c) {
            const pa_context_state_t s = pa_context_get_state(static_cast<pa_context*>(c));
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        },
        m_context);
    m_connected = pa_context_get_state(m_context) == PA_CONTEXT_READY;
    // Keeps any earlier error and falls back to connection refused, so a failed connection never
    // reports 0.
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

// The subscription callback holds the address of the moved-from object, so it must not survive the
// move.
PulseConnection::PulseConnection(PulseConnection&& other) noexcept
    : m_loop(std::exchange(other.m_loop, nullptr)), m_context(std::exchange(other.m_context, nullptr)),
      m_connected(std::exchange(other.m_connected, false)), m_error(other.m_error),
      m_events(std::move(other.m_events))
{
    if (m_context) pa_context_set_subscribe_callback(m_context, nullptr, nullptr); // re-armed on follow
}

bool PulseConnection::connected() const
{
    return m_connected && m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

// Returns false on timeout or on a main-loop failure; the time left goes to pa_mainloop_prepare in
// microseconds, at most 5,000,000.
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

// Takes over the operation's reference and releases it in every case. A null operation means the
// request could not be sent. On timeout the operation is cancelled so its callback cannot later
// write into a query that has gone out of scope.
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
    if (!connected()) return std::nullopt;
    SinkQuery query;
    if (!waitFor(pa_context_get_sink_info_by_index(m_context, index, onSinkInfo, &query)))
        return std::nullopt;
    // The request finished but found no sink, e.g. an unknown index, so the error comes from the
    // context or falls back to no such entity.
    if (!query.sink) m_error = pa_context_errno(m_context) ? pa_context_errno(m_context) : PA_ERR_NOENTITY;
    return query.sink;
}

std::optional<SinkVolume> PulseConnection::sinkByName(const std::string& name)
{
    if (!connected()) return std::nullopt;
    SinkQuery query;
    if (!waitFor(pa_context_get_sink_info_by_name(m_context, name.c_str(), onSinkInfo, &query)))
        return std::nullopt;
    if (!query.sink) m_error = pa_context_errno(m_context) ? pa_context_errno(m_context) : PA_ERR_NOENTITY;
    return query.sink;
}

int PulseConnection::setSinkVolume(const std::string& name, const pa_cvolume& volume)
{
    if (!connected()) return m_error ? m_error : PA_ERR_CONNECTIONREFUSED;
    // -1 means the success callback never ran; the result is 0 on success, otherwise a PulseAudio
    // error code.
    int success = -1;
    if (!waitFor(pa_context_set_sink_volume_by_name(m_context, name.c_str(), &volume, onSuccess, &success)))
        return m_error;
    if (success != 1) return pa_context_errno(m_context) ? pa_context_errno(m_context) : PA_ERR_UNKNOWN;
    return 0;
}

std::vector<StreamInfo> PulseConnection::streams()
{
    StreamQuery query;
    // A failed request or a lost connection gives an empty list, the same as no streams playing.
    if (connected()) waitFor(pa_context_get_sink_input_info_list(m_context, onStreamInfo, &query));
    return query.streams;
}

std::optional<StreamInfo> PulseConnection::stream(std::uint32_t index)
{
    StreamQuery query;
    // Empty when disconnected, when the request fails, or when the index has no stream.
    if (!connected() || !waitFor(pa_context_get_sink_input_info(m_context, index, onStreamInfo, &query)) ||
        query.streams.empty())
        return std::nullopt;
    return query.streams.front();
}

int PulseConnection::setStreamVolume(std::uint32_t index, const pa_cvolume& volume)
{
    if (!connected()) return m_error ? m_error : PA_ERR_CONNECTIONREFUSED;
    int success = -1;
    if (!waitFor(pa_context_set_sink_input_volume(m_context, index, &volume, onSuccess, &success)))
        return m_error;
    if (success != 1) return pa_context_errno(m_context) ? pa_context_errno(m_context) : PA_ERR_UNKNOWN;
    return 0;
}

bool PulseConnection::followStreams()
{
    if (!connected()) return false;
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context*, pa_subscription_event_type_t type, uint32_t index, void* self) {
            if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) return;
            const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) return;
            static_cast<PulseConnection*>(self)->m_events.push_back(
                {index, kind == PA_SUBSCRIPTION_EVENT_NEW});
        },
        this);
    int success = -1;
    return waitFor(pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SINK_INPUT, onSuccess, &success)) &&
           success == 1;
}

std::vector<StreamEvent> PulseConnection::takeEvents()
{
    return std::exchange(m_events, {});
}

// Runs the loop for the given time so that events can arrive. Returns false when the loop fails or
// the connection drops; a zero or negative time returns the connection state at once.
bool PulseConnection::run(int milliseconds)
{
    if (!connected()) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return connected();
        if (pa_mainloop_prepare(m_loop, int(left.count())) < 0 || pa_mainloop_poll(m_loop) < 0 ||
            pa_mainloop_dispatch(m_loop) < 0)
            return false;
        if (!connected()) return false;
    }
}

} // namespace tarrow::ducker
