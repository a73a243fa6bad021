#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/CaptureFragment.h"
#include "platform/audio/linux/PulseLoopLock.h"
#include "platform/audio/linux/PulseWait.h"

#include "platform/foundation/Logger.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>

namespace tarrow {

namespace {

constexpr AudioStatus kNotConnected = 0x21636f6e; // '!con'
constexpr AudioStatus kNoSuchDevice = 0x21646576; // '!dev'
constexpr AudioStatus kNoSuchProc = 0x21707263;   // '!prc'
constexpr AudioStatus kTimedOut = 0x21746d6f;     // '!tmo'
constexpr int kFirstRetryMs = 250;
constexpr int kMaxRetryMs = 5000;

// Holds the loop lock for a scope.
struct SourceQuery
{
    pa_threaded_mainloop* loop;
    std::vector<PulseAudioHardware::SourceInfo> found;
};

void collectSource(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    auto* q = static_cast<SourceQuery*>(userdata);
    if (eol || !info) {
        pa_threaded_mainloop_signal(q->loop, 0);
        return;
    }
    q->found.push_back({info->index, QString::fromUtf8(info->name),
                        QString::fromUtf8(info->description ? info->description : ""),
                        info->sample_spec.channels, info->sample_spec.rate,
                        info->monitor_of_sink != PA_INVALID_INDEX});
}

struct SinkQuery
{
    pa_threaded_mainloop* loop;
    std::vector<AudioDeviceInfo> found;
};

void collectSink(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    auto* q = static_cast<SinkQuery*>(userdata);
    if (eol || !info) {
        pa_threaded_mainloop_signal(q->loop, 0);
        return;
    }
    q->found.push_back({info->index, QString::fromUtf8(info->name),
                        QString::fromUtf8(info->description ? info->description : ""), 0,
                        info->sample_spec.channels, false});
}

struct ServerQuery
{
    pa_threaded_mainloop* loop;
    QString defaultSource;
};

void collectServer(pa_context*, const pa_server_info* info, void* userdata)
{
    auto* q = static_cast<ServerQuery*>(userdata);
    if (info && info->default_source_name) q->defaultSource = QString::fromUtf8(info->default_source_name);
    pa_threaded_mainloop_signal(q->loop, 0);
}

void dropOperation(pa_operation* op)
{
    if (op) pa_operation_unref(op);
}

void signalLoopStream(pa_stream*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

PulseAudioHardware::PulseAudioHardware()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) return;
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return;
    }
    PulseLoopLock lock(m_loop);
    connectContext();
    // The first state of the server, so that listeners report changes only; a server that does not
    // answer in time is tried again in the background.
    waitFor([this] {
        if (!m_context) return true;
        const auto state = pa_context_get_state(m_context);
        return !PA_CONTEXT_IS_GOOD(state) || (state == PA_CONTEXT_READY && m_pendingRefresh == 0);
    });
}

PulseAudioHardware::~PulseAudioHardware()
{
    if (!m_loop) return;
    {
        PulseLoopLock lock(m_loop);
        m_shuttingDown = true;
        if (m_retry) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
            api->time_free(m_retry);
            m_retry = nullptr;
        }
        dropContext();
        m_procs.clear();
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

// Loop lock held throughout the functions below.

pa_context* PulseAudioHardware::readyContext() const
{
    if (!m_context || m_stalled || pa_context_get_state(m_context) != PA_CONTEXT_READY) return nullptr;
    return m_context;
}

bool PulseAudioHardware::waitFor(const std::function<bool()>& done)
{
    return pulseWaitFor(m_loop, kServerTimeoutMs, done);
}

bool PulseAudioHardware::awaitOperation(pa_operation* op)
{
    if (!op) return false;
    // Held: a reconnect may replace (and release) the context while this waits.
    pa_context* context = pa_context_ref(m_context);
    waitFor([&] {
        return pa_operation_get_state(op) != PA_OPERATION_RUNNING ||
               pa_context_get_state(context) != PA_CONTEXT_READY;
    });
    const auto state = pa_operation_get_state(op);
    if (state == PA_OPERATION_RUNNING) {
        pa_operation_cancel(op); // its callback (and the caller's stack data) is never touched again
        if (context == m_context && pa_context_get_state(context) == PA_CONTEXT_READY) noteStall();
    }
    pa_operation_unref(op);
    pa_context_unref(context);
    return state == PA_OPERATION_DONE;
}

// One unanswered wait is enough: until the server answers again, callers fail at once instead of
// each waiting out its own bound.
void PulseAudioHardware::noteStall()
{
    m_stalled = true;
    if (m_probing || !m_context) return;
    m_probing = true;
    pa_operation* probe = pa_context_get_server_info(
        m_context,
        [](pa_context* c, const pa_server_info* info, void* userdata) {
            auto* self = static_cast<PulseAudioHardware*>(userdata);
            self->m_probing = false;
            if (info) {
                self->m_stalled = false;
                tlog(QStringLiteral("Audio server answers again"));
            } else if (c == self->m_context && pa_context_get_state(c) == PA_CONTEXT_READY) {
                self->noteStall();
            }
        },
        this);
    if (probe)
        pa_operation_unref(probe);
    else
        m_probing = false;
}

void PulseAudioHardware::connectContext()
{
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "TarrowMac");
    if (!m_context) {
        scheduleReconnect();
        return;
    }
    pa_context_set_state_callback(
        m_context, [](pa_context*, void* self) { static_cast<PulseAudioHardware*>(self)->onContextState(); },
        this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) scheduleReconnect();
}

void PulseAudioHardware::dropContext()
{
    for (auto& [id, proc] : m_procs)
        endStream(*proc);
    if (!m_context) return;
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
    m_connected = false;
    m_stalled = false;
    m_probing = false;
    m_pendingRefresh = 0;
}

void PulseAudioHardware::scheduleReconnect()
{
    m_connected = false;
    pa_threaded_mainloop_signal(m_loop, 0); // waiters give up now
    if (m_shuttingDown || m_retry) return;
    const int delay = std::min(kMaxRetryMs, kFirstRetryMs << std::min(m_retries, 5));
    ++m_retries;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(delay) * PA_USEC_PER_MSEC);
    m_retry = api->time_new(
        api, &when,
        [](pa_mainloop_api* a, pa_time_event* e, const timeval*, void* userdata) {
            auto* self = static_cast<PulseAudioHardware*>(userdata);
            a->time_free(e);
            self->m_retry = nullptr;
            self->dropContext();
            self->connectContext();
        },
        this);
}

void PulseAudioHardware::onContextState()
{
    const auto state = pa_context_get_state(m_context);
    if (state == PA_CONTEXT_READY) {
        onContextReady();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        if (m_connected) tlog(QStringLiteral("Audio server connection lost; reconnecting"));
        scheduleReconnect();
    }
    pa_threaded_mainloop_signal(m_loop, 0);
}

void PulseAudioHardware::finishRefresh()
{
    if (--m_pendingRefresh > 0) return;
    m_connected = true;
    pa_threaded_mainloop_signal(m_loop, 0);
    if (!m_announceRefresh) return;
    m_listeners.fire(kAudioSystemObject, AudioProperty::Devices);
    m_listeners.fire(kAudioSystemObject, AudioProperty::DefaultInputDevice);
}

// Learns the server's state again and follows its changes. After a reconnect the devices may have
// new ids and the default input a new device: the listeners hear of both.
void PulseAudioHardware::onContextReady()
{
    const bool reconnected = m_everReady;
    m_everReady = true;
    m_retries = 0;
    m_stalled = false;
    m_formats.clear();
    m_pendingRefresh = 2;
    m_announceRefresh = reconnected;
    dropOperation(pa_context_get_server_info(
        m_context,
        [](pa_context*, const pa_server_info* info, void* userdata) {
            auto* self = static_cast<PulseAudioHardware*>(userdata);
            self->m_defaultSource =
                info && info->default_source_name ? QString::fromUtf8(info->default_source_name) : QString();
            self->finishRefresh();
        },
        this));
    dropOperation(pa_context_get_source_info_list(
        m_context,
        [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
            auto* self = static_cast<PulseAudioHardware*>(userdata);
            if (!eol && info) {
                self->m_formats[info->index] = {info->sample_spec.rate, info->sample_spec.channels};
                return;
            }
            self->finishRefresh();
        },
        this));
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context* c, pa_subscription_event_type_t t, uint32_t i, void* self) {
            onSubscription(c, int(t), i, self);
        },
        this);
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE |
                                             PA_SUBSCRIPTION_MASK_SINK);
    dropOperation(pa_context_subscribe(m_context, mask, nullptr, nullptr));
    if (reconnected) tlog(QStringLiteral("Audio server connection restored"));
}

std::vector<PulseAudioHardware::SourceInfo> PulseAudioHardware::sources()
{
    if (!m_loop) return {};
    PulseLoopLock lock(m_loop);
    pa_context* c = readyContext();
    SourceQuery q{m_loop, {}};
    if (!c || !awaitOperation(pa_context_get_source_info_list(c, collectSource, &q))) return {};
    return q.found;
}

std::optional<PulseAudioHardware::SourceInfo> PulseAudioHardware::inputSource(AudioDeviceID device)
{
    if (!m_loop) return std::nullopt;
    SourceQuery q{m_loop, {}};
    {
        PulseLoopLock lock(m_loop);
        pa_context* c = readyContext();
        if (!c || !awaitOperation(pa_context_get_source_info_by_index(c, device, collectSource, &q)))
            return std::nullopt;
    }
    if (q.found.empty() || !isInput(q.found.front())) return std::nullopt;
    return q.found.front();
}

std::optional<PulseAudioHardware::SourceInfo> PulseAudioHardware::sourceByName(const QString& name)
{
    if (!m_loop || name.isEmpty()) return std::nullopt;
    PulseLoopLock lock(m_loop);
    pa_context* c = readyContext();
    SourceQuery q{m_loop, {}};
    const QByteArray bytes = name.toUtf8();
    if (!c || !awaitOperation(pa_context_get_source_info_by_name(c, bytes.constData(), collectSource, &q)) ||
        q.found.empty())
        return std::nullopt;
    return q.found.front();
}

// A monitor is no microphone, except the one the user (or the desktop) made the default source:
// recording a meeting or a virtual cable that way is deliberate. Not under the loop lock (the
// default is asked for, and a wait under a lock taken twice would never end).
bool PulseAudioHardware::isInput(const SourceInfo& source)
{
    return !source.isMonitor || source.name == defaultSourceName();
}

QString PulseAudioHardware::defaultSourceName()
{
    if (!m_loop) return {};
    PulseLoopLock lock(m_loop);
    pa_context* c = readyContext();
    ServerQuery q{m_loop, {}};
    if (!c || !awaitOperation(pa_context_get_server_info(c, collectServer, &q))) return {};
    return q.defaultSource;
}

std::vector<AudioDeviceInfo> PulseAudioHardware::devices()
{
    std::vector<AudioDeviceInfo> list;
    for (const auto& s : sources())
        if (!s.isMonitor) list.push_back({s.index, s.name, s.description, s.channels, 0, false});
    if (!m_loop) return list;
    PulseLoopLock lock(m_loop);
    pa_context* c = readyContext();
    SinkQuery q{m_loop, {}};
    if (c && awaitOperation(pa_context_get_sink_info_list(c, collectSink, &q)))
        list.insert(list.end(), q.found.begin(), q.found.end());
    return list;
}

std::optional<AudioDeviceID> PulseAudioHardware::defaultInputDevice()
{
    const QString name = defaultSourceName();
    // The default source is the input whatever it is, a sink's monitor included.
    const auto source = sourceByName(name);
    if (!source) {
        if (!name.isEmpty()) tlog(QStringLiteral("Default source %1 is not available").arg(name));
        return std::nullopt;
    }
    return source->index;
}

AudioStatus PulseAudioHardware::setDefaultInputDevice(AudioDeviceID device)
{
    auto source = inputSource(device);
    if (!source) return m_connected ? kNoSuchDevice : kNotConnected;
    PulseLoopLock lock(m_loop);
    pa_context* c = readyContext();
    if (!c) return kNotConnected;
    struct Result
    {
        pa_threaded_mainloop* loop;
        bool success = false;
    } result{m_loop};
    const QByteArray name = source->name.toUtf8();
    const bool answered = awaitOperation(pa_context_set_default_source(
        c, name.constData(),
        [](pa_context*, int success, void* userdata) {
            auto* r = static_cast<Result*>(userdata);
            r->success = success != 0;
            pa_threaded_mainloop_signal(r->loop, 0);
        },
        &result));
    if (!answered) return readyContext() ? kTimedOut : kNotConnected;
    if (!result.success) {
        const int error = pa_context_errno(c);
        return error ? error : kNoSuchDevice;
    }
    // PipeWire's session manager makes the chosen source the default a moment after the server
    // accepted it: until then the server still reports the old one, which a switch right after
    // this would take for the user's. Wait (bounded) until the change is reported.
    waitFor([&] { return m_defaultSource == source->name || !readyContext(); });
    return kAudioOK;
}

std::optional<AudioDeviceID> PulseAudioHardware::deviceForUID(const QString& uid)
{
    const auto source = sourceByName(uid);
    if (!source || !isInput(*source)) return std::nullopt;
    return source->index;
}

std::optional<QString> PulseAudioHardware::deviceName(AudioDeviceID device)
{
    auto s = inputSource(device);
    if (!s || s->description.isEmpty()) return std::nullopt;
    return s->description;
}

std::optional<StreamFormat> PulseAudioHardware::inputStreamFormat(AudioDeviceID device)
{
    auto s = inputSource(device);
    if (!s || s->channels == 0 || s->rate == 0) return std::nullopt;
    return StreamFormat{double(s->rate), s->channels, 32, true};
}

// A filter source (module-remap-source and the like, on PulseAudio and on PipeWire's pulse server)
// reads its master through a source output of its own module: followed down to a monitor, a few
// levels at most.
std::optional<AudioDeviceID> PulseAudioHardware::monitoredOutput(AudioDeviceID input)
{
    if (!m_loop) return std::nullopt;
    PulseLoopLock lock(m_loop);
    struct Lookup
    {
        pa_threaded_mainloop* loop;
        quint32 module = PA_INVALID_INDEX;
        quint32 monitorOf = PA_INVALID_INDEX;
        quint32 master = PA_INVALID_INDEX;
        bool found = false;
    };
    quint32 source = input;
    for (int depth = 0; depth < 4; ++depth) {
        pa_context* c = readyContext();
        Lookup s{m_loop};
        if (!c || !awaitOperation(pa_context_get_source_info_by_index(
                      c, source,
                      [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
                          auto* l = static_cast<Lookup*>(userdata);
                          if (!eol && info) {
                              l->found = true;
                              l->module = info->owner_module;
                              l->monitorOf = info->monitor_of_sink;
                              return;
                          }
                          pa_threaded_mainloop_signal(l->loop, 0);
                      },
                      &s)))
            return std::nullopt;
        if (!s.found) return std::nullopt;
        if (s.monitorOf != PA_INVALID_INDEX) return s.monitorOf;
        if (s.module == PA_INVALID_INDEX || !readyContext()) return std::nullopt;
        if (!awaitOperation(pa_context_get_source_output_info_list(
                c,
                [](pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
                    auto* l = static_cast<Lookup*>(userdata);
                    if (!eol && info) {
                        if (info->owner_module == l->module) l->master = info->source;
                        return;
                    }
                    pa_threaded_mainloop_signal(l->loop, 0);
                },
                &s)) ||
            s.master == PA_INVALID_INDEX || s.master == source)
            return std::nullopt;
        source = s.master;
    }
    return std::nullopt;
}

AudioStatus PulseAudioHardware::createIOProc(AudioDeviceID device, AudioIOProcFunction fn, void* clientData,
                                             AudioIOProcID* outId)
{
    if (!m_connected) return kNotConnected;
    if (!fn || !outId || !inputSource(device)) return m_connected ? kNoSuchDevice : kNotConnected;
    PulseLoopLock lock(m_loop);
    *outId = m_nextProc++;
    auto proc = std::make_unique<Proc>();
    proc->device = device;
    proc->fn = fn;
    proc->clientData = clientData;
    m_procs[*outId] = std::move(proc);
    return kAudioOK;
}

void PulseAudioHardware::onRead(pa_stream* stream, size_t, void* userdata)
{
    auto* proc = static_cast<Proc*>(userdata);
    readAvailable(*proc, stream);
    if (proc->awaitingOwed) pa_threaded_mainloop_signal(proc->owner->m_loop, 0);
}

// Loop lock held: the callback is never entered twice at once.
void PulseAudioHardware::readAvailable(Proc& proc, pa_stream* stream)
{
    const pa_sample_spec* spec = pa_stream_get_sample_spec(stream);
    const quint32 channels = spec && spec->channels ? spec->channels : 1;
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        if (deliverFragment(data, bytes, channels, proc.silence, proc.fn, proc.clientData, proc.account) &&
            proc.firstAudioMs < 0)
            proc.firstAudioMs = monotonicMs() - proc.connectedMs;
        pa_stream_drop(stream);
    }
}

// Loop lock held. What the server already sent belongs to the capture: it is read before the
// stream goes, and the stream's account is logged.
void PulseAudioHardware::endStream(Proc& proc)
{
    pa_stream* stream = std::exchange(proc.stream, nullptr);
    if (!stream) return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    const bool good = PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
    if (good) readAvailable(proc, stream);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    if (good) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    tlog(streamEndLine(proc.source, proc.account, proc.firstAudioMs, proc.owedWaitMs));
}

// Loop thread. The server ended the stream on its own (its source went away with nowhere to
// move it, or the connection failed): the capture hears of it instead of waiting in silence.
void PulseAudioHardware::onStreamState(pa_stream* stream, void* userdata)
{
    auto* proc = static_cast<Proc*>(userdata);
    const auto state = pa_stream_get_state(stream);
    if ((state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) || proc->stream != stream) return;
    tlog(QStringLiteral("Capture stream on %1 was ended by the audio server").arg(proc->source));
    proc->owner->m_listeners.fire(proc->device, AudioProperty::CaptureInterrupted);
}

// Loop thread. The server moved the stream (its source was unplugged, or the user moved it): it
// now reads another source, which the server converts to the stream's own rate and channels, so
// the capture goes on unbroken and at its pitch.
void PulseAudioHardware::onStreamMoved(pa_stream* stream, void* userdata)
{
    auto* proc = static_cast<Proc*>(userdata);
    if (proc->stream != stream) return;
    const char* name = pa_stream_get_device_name(stream);
    tlog(QStringLiteral(
             "Capture stream moved by the audio server from %1 to %2; converted to the stream's format")
             .arg(proc->source, QString::fromUtf8(name ? name : "?")));
    proc->source = QString::fromUtf8(name ? name : "");
}

AudioStatus PulseAudioHardware::startDevice(AudioDeviceID device, AudioIOProcID id)
{
    auto source = inputSource(device);
    if (!source) return m_connected ? kNoSuchDevice : kNotConnected;
    PulseLoopLock lock(m_loop);
    auto it = m_procs.find(id);
    if (it == m_procs.end()) return kNoSuchProc;
    Proc* proc = it->second.get();
    if (proc->stream) return kAudioOK;
    pa_context* context = readyContext();
    if (!context) return kNotConnected;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, source->rate, quint8(source->channels)};
    pa_stream* stream = pa_stream_new(context, "TarrowMac capture", &spec, nullptr);
    if (!stream) return pa_context_errno(context);
    pa_buffer_attr attr{};
    attr.maxlength = quint32(-1);
    attr.fragsize = quint32(pa_usec_to_bytes(10000, &spec)); // 10 ms cycles, like a device's I/O period
    pa_stream_set_state_callback(stream, signalLoopStream, m_loop);
    // Read from the first fragment on: it can come with the stream's creation, before this thread
    // holds the lock again, and unread it would wait for the next one (seconds, for some sources).
    pa_stream_set_read_callback(stream, onRead, proc);
    proc->owner = this;
    proc->silence.assign(size_t(source->rate / 10) * source->channels, 0.0f); // 100 ms
    proc->source = source->name;
    proc->account = {};
    proc->firstAudioMs = -1;
    proc->owedWaitMs = -1;
    proc->rate = source->rate;
    proc->connectedMs = monotonicMs();
    const QByteArray name = source->name.toUtf8();
    if (pa_stream_connect_record(stream, name.constData(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        return pa_context_errno(context);
    }
    const bool settled =
        waitFor([&] { return pa_stream_get_state(stream) != PA_STREAM_CREATING || context != m_context; });
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (settled && context == m_context && pa_stream_get_state(stream) == PA_STREAM_READY) {
        pa_stream_set_state_callback(stream, onStreamState, proc);
        pa_stream_set_moved_callback(stream, onStreamMoved, proc);
        proc->stream = stream;
        return kAudioOK;
    }
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    const int error = !settled ? kTimedOut : context == m_context ? pa_context_errno(context) : kNotConnected;
    if (context == m_context) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    if (!settled) noteStall();
    return error ? error : kNoSuchDevice;
}

AudioStatus PulseAudioHardware::stopDevice(AudioDeviceID, AudioIOProcID id)
{
    if (!m_loop) return kNotConnected;
    PulseLoopLock lock(m_loop); // the read callback runs under this lock, so it has finished once we hold it
    auto it = m_procs.find(id);
    if (it == m_procs.end()) return kNoSuchProc;
    endStream(*it->second);
    return kAudioOK;
}

// Loop lock held.
PulseAudioHardware::Proc* PulseAudioHardware::runningProc(AudioIOProcID id)
{
    auto it = m_procs.find(id);
    return it != m_procs.end() && it->second->stream ? it->second.get() : nullptr;
}

// The server hands a stream its audio some time after it was captured, and a source can deliver
// its first audio late (a remapped monitor took up to 1.4 s on a loaded machine): a stop at the
// release would lose the end, or for a short hold all of it. So the stop first waits until the
// stream has delivered its timeline from its connection up to the release, for as long as that
// or the latency the server reports for the stream (while nothing has come yet, as long as the
// cap allows), and never more than maxWaitMs. Without the UI thread.
void PulseAudioHardware::awaitOwedAudio(AudioDeviceID, AudioIOProcID id,
                                        std::chrono::steady_clock::time_point releasedAt, int maxWaitMs)
{
    if (!m_loop) return;
    using namespace std::chrono;
    const qint64 releasedMs = duration_cast<milliseconds>(releasedAt.time_since_epoch()).count();
    PulseLoopLock lock(m_loop);
    Proc* proc = runningProc(id);
    if (!proc || !proc->rate) return;
    // The latency the server reports for the stream, when it answers: the wait itself needs only
    // the stream's own deliveries.
    quint64 heldFrames = 0;
    if (readyContext()) {
        pa_stream* stream = proc->stream;
        const bool timed = awaitOperation(pa_stream_update_timing_info(
            stream,
            [](pa_stream*, int, void* loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
            },
            m_loop));
        pa_usec_t latency = 0;
        int negative = 0;
        if (runningProc(id) != proc) return;
        if (timed && pa_stream_get_latency(stream, &latency, &negative) == 0 && !negative)
            heldFrames = latency * proc->rate / PA_USEC_PER_SEC;
    }
    // Audio up to the release, counted from the stream's connection: a stream that has not
    // delivered that much yet still owes it. What the server reports holding bounds the wait too;
    // a source that renders ahead of time (it delivers more than that already) owes nothing.
    const quint64 delivered = proc->timelineFrames();
    const quint64 owedUpTo = quint64(std::max<qint64>(0, releasedMs - proc->connectedMs)) * proc->rate / 1000;
    const qint64 waitedFrom = monotonicMs();
    if (delivered < owedUpTo) {
        proc->awaitingOwed = true;
        const quint64 owedMs = std::max(owedUpTo - delivered, heldFrames) * 1000 / proc->rate;
        // A stream with no audio yet has a source that starts late, by as much as it will: its
        // audio then comes in real time, so only the cap bounds what is still owed.
        const quint64 capMs = quint64(std::max(maxWaitMs, 0));
        const quint64 boundMs = delivered == 0 ? capMs : std::min(capMs, owedMs + 250);
        pulseWaitFor(m_loop, int(boundMs), [&] {
            Proc* p = runningProc(id);
            return p != proc || p->timelineFrames() >= owedUpTo;
        });
        if (runningProc(id) != proc) return;
        proc->awaitingOwed = false;
    }
    proc->owedWaitMs = monotonicMs() - waitedFrom;
}

AudioStatus PulseAudioHardware::destroyIOProc(AudioDeviceID device, AudioIOProcID id)
{
    const AudioStatus status = stopDevice(device, id);
    if (status != kAudioOK) return status;
    PulseLoopLock lock(m_loop);
    m_procs.erase(id);
    return kAudioOK;
}

AudioListenerToken PulseAudioHardware::addPropertyListener(AudioObjectID object, AudioProperty property,
                                                           std::function<void()> callback)
{
    // Also while the server is away: the listener hears of the devices once it is back.
    return m_loop ? m_listeners.add(object, property, std::move(callback)) : 0;
}

AudioStatus PulseAudioHardware::removePropertyListener(AudioListenerToken token)
{
    return m_listeners.remove(token) ? kAudioOK : kNoSuchProc;
}

// Runs on the loop thread with the lock held: only asynchronous operations here.
void PulseAudioHardware::onSubscription(pa_context* c, int type, quint32 index, void* userdata)
{
    auto* self = static_cast<PulseAudioHardware*>(userdata);
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        dropOperation(pa_context_get_server_info(
            c,
            [](pa_context*, const pa_server_info* info, void* ud) {
                auto* hw = static_cast<PulseAudioHardware*>(ud);
                const QString name = info && info->default_source_name
                                         ? QString::fromUtf8(info->default_source_name)
                                         : QString();
                if (name == hw->m_defaultSource) return;
                hw->m_defaultSource = name;
                pa_threaded_mainloop_signal(hw->m_loop, 0); // a switch may wait for this
                hw->m_listeners.fire(kAudioSystemObject, AudioProperty::DefaultInputDevice);
            },
            self));
        return;
    }
    if (kind != PA_SUBSCRIPTION_EVENT_CHANGE) {
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE)
            self->m_formats.erase(index);
        self->m_listeners.fire(kAudioSystemObject, AudioProperty::Devices);
        if (facility == PA_SUBSCRIPTION_EVENT_SINK) return;
    }
    if (facility != PA_SUBSCRIPTION_EVENT_SOURCE || kind == PA_SUBSCRIPTION_EVENT_REMOVE) return;
    dropOperation(pa_context_get_source_info_by_index(
        c, index,
        [](pa_context*, const pa_source_info* info, int eol, void* ud) {
            if (eol || !info) return;
            auto* hw = static_cast<PulseAudioHardware*>(ud);
            const std::pair<quint32, quint32> format{info->sample_spec.rate, info->sample_spec.channels};
            auto [it, inserted] = hw->m_formats.try_emplace(info->index, format);
            if (inserted || it->second == format) return;
            it->second = format;
            hw->m_listeners.fire(info->index, AudioProperty::InputStreamFormat);
        },
        self));
}

} // namespace tarrow
