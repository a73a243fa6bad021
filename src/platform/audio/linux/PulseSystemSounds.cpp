/*
 * Plays WAV interface sounds through a libpulse connection and threaded main loop of its own.
 * create() decodes a file once into a shared Clip kept under m_clipsMutex. play() takes that clip
 * and, under the loop lock, either starts a playback stream at once or queues it until the
 * context's state callback reports the connection ready. Each Play is fed by writeSome() until its
 * whole clip is written, then drained; finish() only marks it done and schedules a zero-delay
 * reaper timer, so streams are freed from the loop outside their own callbacks. Timers bound how
 * long plays wait for a connection and how long a stream may run.
 */
#include "platform/audio/linux/PulseSystemSounds.h"
#include "platform/audio/linux/PulseLoopLock.h"

#include "platform/foundation/Logger.h"

#include <QFile>
#include <QtEndian>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace tarrow {

namespace {

// Both the size check in create() and the read itself stop at 16 MiB.
constexpr qint64 kMaxSoundFileBytes = 16 * 1024 * 1024;

// memcpy avoids unaligned reads; the bytes are then taken as little-endian, as RIFF stores them.
quint32 wavLe32(const char* p)
{
    quint32 v = 0;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

quint16 wavLe16(const char* p)
{
    quint16 v = 0;
    std::memcpy(&v, p, 2);
    return qFromLittleEndian(v);
}

// One-shot timer ms milliseconds from now, firing on the loop thread; the callback must free the
// event itself.
pa_time_event* soundsTimerIn(pa_threaded_mainloop* loop, int ms, pa_time_event_cb_t callback, void* userdata)
{
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(ms) * PA_USEC_PER_MSEC);
    return api->time_new(api, &when, callback, userdata);
}

// Does nothing for a null event and clears the caller's pointer, so a second call frees nothing.
void soundsFreeTimer(pa_threaded_mainloop* loop, pa_time_event*& event)
{
    if (!event) return;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    api->time_free(event);
    event = nullptr;
}

pa_sample_spec clipSpec(const PulseSystemSounds::Clip& clip)
{
    return pa_sample_spec{pa_sample_format_t(clip.format), clip.rate, clip.channels};
}

} // namespace

// Walks the RIFF chunks after the 12-byte header; a data chunk counts only after a usable fmt
// chunk, and the first such data chunk ends the walk.
std::optional<PulseSystemSounds::Clip> PulseSystemSounds::decodeWav(const QByteArray& file)
{
    const char* p = file.constData();
    const qsizetype size = file.size();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<Clip> clip;
    bool haveFormat = false;
    Clip c;
    qsizetype at = 12;
    while (at + 8 <= size) {
        const quint32 length = wavLe32(p + at + 4);
        const qsizetype body = at + 8;
        // A truncated file is read as far as it goes: a chunk declaring 1000 bytes with 600 left
        // yields 600.
        const qsizetype available = std::min<qsizetype>(qsizetype(length), size - body);
        // The 16 bytes hold the tag, channels, rate, byte rate, block align and, at offset 14,
        // bits per sample.
        if (std::memcmp(p + at, "fmt ", 4) == 0 && available >= 16) {
            quint16 tag = wavLe16(p + body);
            const quint16 channels = wavLe16(p + body + 2);
            const quint32 rate = wavLe32(p + body + 4);
            const quint16 bits = wavLe16(p + body + 14);
            // Tag 0xFFFE is the extensible form, whose sub-format GUID begins with the real tag 24
            // bytes into the chunk.
            if (tag == 0xFFFE && available >= 26) tag = wavLe16(p + body + 24); // the sub-format's tag
            pa_sample_format_t format = PA_SAMPLE_INVALID;
            if (tag == 1 && bits == 8) format = PA_SAMPLE_U8;
            if (tag == 1 && bits == 16) format = PA_SAMPLE_S16LE;
            if (tag == 1 && bits == 24) format = PA_SAMPLE_S24LE;
            if (tag == 1 && bits == 32) format = PA_SAMPLE_S32LE;
            if (tag == 3 && bits == 32) format = PA_SAMPLE_FLOAT32LE;
            // Any other tag and depth, or a channel count out of range, rejects the whole file.
            if (format == PA_SAMPLE_INVALID || channels == 0 || channels > PA_CHANNELS_MAX)
                return std::nullopt;
            c.format = format;
            c.rate = rate;
            c.channels = quint8(channels);
            const pa_sample_spec spec = clipSpec(c);
            // libpulse's own check also rejects rates it cannot play, such as 0.
            if (!pa_sample_spec_valid(&spec)) return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(p + at, "data", 4) == 0 && haveFormat) {
            const pa_sample_spec spec = clipSpec(c);
            const size_t frame = pa_frame_size(&spec);
            // Trims a trailing partial frame: 16-bit stereo frames are 4 bytes, so 1003 available
            // bytes keep 1000.
            const qsizetype whole = available - available % qsizetype(frame);
            if (whole <= 0) return std::nullopt;
            c.data = file.mid(body, whole);
            clip = std::move(c);
            return clip;
        }
        // A 7-byte chunk carries one pad byte, so the next header starts 8 bytes after its body.
        at = body + qsizetype(length) + (length & 1); // chunks are padded to even sizes
    }
    // No data chunk followed a usable fmt chunk.
    return std::nullopt;
}

PulseSystemSounds::PulseSystemSounds()
{
    m_loop = pa_threaded_mainloop_new();
    // If the loop cannot be made or started, m_loop stays null and play(), activePlays() and the
    // destructor do nothing.
    if (!m_loop) return;
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return;
    }
    // Connected ahead, so the first start sound does not wait for it; nothing waits here.
    PulseLoopLock lock(m_loop);
    connect();
}

PulseSystemSounds::~PulseSystemSounds()
{
    if (!m_loop) return;
    {
        PulseLoopLock lock(m_loop);
        // Queued plays are discarded and every play is marked done so reap() frees all streams
        // before the context goes.
        m_waiting.clear();
        for (auto& play : m_plays)
            play->done = true;
        reap();
        // Freed so a pending reaper cannot fire after destruction.
        soundsFreeTimer(m_loop, m_reaper);
        dropContext();
    }
    // The loop is stopped only after the lock is released, since stopping waits for its thread.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

std::optional<quint32> PulseSystemSounds::create(const QString& path)
{
    QFile file(path);
    // The size is checked before reading, and the read is capped again at the same limit.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSoundFileBytes) return std::nullopt;
    auto clip = decodeWav(file.read(kMaxSoundFileBytes));
    if (!clip) return std::nullopt;
    std::lock_guard lock(m_clipsMutex);
    // Ids start at 1 and only increase.
    const quint32 id = m_nextId++;
    m_clips[id] = std::make_shared<const Clip>(std::move(*clip));
    return id;
}

void PulseSystemSounds::play(quint32 soundId)
{
    std::shared_ptr<const Clip> clip;
    {
        std::lock_guard lock(m_clipsMutex);
        // The clip is copied out under the clips mutex, which is released before the loop lock is
        // taken, so the two are never held together.
        if (auto it = m_clips.find(soundId); it != m_clips.end()) clip = it->second;
    }
    // An unknown id, or a loop that never started, plays nothing.
    if (!clip || !m_loop) return;
    PulseLoopLock lock(m_loop);
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
        startPlay(std::move(clip));
        return;
    }
    // Past kMaxWaitingPlays the clip is dropped, but a failed connection is still retried below.
    if (int(m_waiting.size()) < kMaxWaitingPlays) m_waiting.push_back(std::move(clip));
    // A connection that failed (the server restarted or went away) is made again now.
    if (!m_context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) connect();
}

int PulseSystemSounds::activePlays() const
{
    if (!m_loop) return 0;
    PulseLoopLock lock(m_loop);
    // Queued plays count, and so do started ones not yet finished; finished ones waiting to be
    // reaped do not.
    return int(m_waiting.size()) +
           int(std::count_if(m_plays.cbegin(), m_plays.cend(), [](const auto& p) { return !p->done; }));
}

// Loop lock held from here on.

void PulseSystemSounds::connect()
{
    // Any earlier context, its plays and its connect timer go first.
    dropContext();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "TarrowMac sounds");
    if (!m_context) {
        // Queued plays cannot start without a context, so they are dropped.
        m_waiting.clear();
        return;
    }
    pa_context_set_state_callback(
        m_context, [](pa_context*, void* self) { static_cast<PulseSystemSounds*>(self)->onContextState(); },
        this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        // Tried again at the next play.
        m_waiting.clear();
        return;
    }
    // Plays do not wait for a server that does not answer (a time event: the context may go there).
    m_connectDeadline = soundsTimerIn(
        m_loop, kConnectWaitMs,
        [](pa_mainloop_api* api, pa_time_event* event, const timeval*, void* userdata) {
            auto* self = static_cast<PulseSystemSounds*>(userdata);
            // The event frees itself and clears m_connectDeadline before dropContext() runs, so
            // dropContext() does not free it again.
            api->time_free(event);
            self->m_connectDeadline = nullptr;
            self->m_waiting.clear();
            self->dropContext(); // the next play tries afresh
        },
        this);
}

// Never called from the context's own callbacks.
void PulseSystemSounds::dropContext()
{
    // Freed even when there is no context, since connect() calls this before arming a new timer.
    soundsFreeTimer(m_loop, m_connectDeadline);
    if (!m_context) return;
    // Its streams end with it; their plays are reaped (and their callbacks taken away) first.
    for (auto& play : m_plays)
        play->done = true;
    reap();
    // Cleared before disconnecting so the disconnect does not re-enter onContextState().
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void PulseSystemSounds::onContextState()
{
    const pa_context_state_t state = pa_context_get_state(m_context);
    if (state == PA_CONTEXT_READY) {
        soundsFreeTimer(m_loop, m_connectDeadline);
        // Connected again, so a later loss will be logged anew.
        m_lostLogged = false;
        // The queue is moved out and emptied before starting; startPlay() drops any beyond
        // kMaxPlays.
        auto waiting = std::exchange(m_waiting, {});
        for (auto& clip : waiting)
            startPlay(std::move(clip));
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        // The context is released at the next play (or on destruction), not inside its callback.
        soundsFreeTimer(m_loop, m_connectDeadline);
        // The failed context itself stays until play() finds it no longer good and calls
        // connect().
        m_waiting.clear();
        // Logged once per lost connection, until the next successful one.
        if (!m_lostLogged)
            tlog(QStringLiteral("Interface sounds: audio server connection ended (%1); connecting again "
                                "at the next sound")
                     .arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context)))));
        m_lostLogged = true;
    }
}

void PulseSystemSounds::startPlay(std::shared_ptr<const Clip> clip)
{
    // Only unfinished plays count toward kMaxPlays; a play past the limit is dropped.
    if (std::count_if(m_plays.cbegin(), m_plays.cend(), [](const auto& p) { return !p->done; }) >= kMaxPlays)
        return;
    const pa_sample_spec spec = clipSpec(*clip);
    pa_proplist* props = pa_proplist_new();
    if (!props) return;
    // Marked as an event sound so the server can apply its handling for that role.
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
    pa_stream* stream = pa_stream_new_with_proplist(m_context, "TarrowMac sound", &spec, nullptr, props);
    pa_proplist_free(props);
    if (!stream) return;
    auto play = std::make_unique<Play>();
    play->owner = this;
    play->clip = std::move(clip);
    play->stream = stream;
    // Callbacks get the Play's address, which stays valid because the Play lives on the heap until
    // reap() erases it.
    Play* p = play.get();
    pa_stream_set_state_callback(stream, onStreamState, p);
    pa_stream_set_write_callback(stream, onWrite, p);
    // If the connect fails, the stream is released with its callbacks removed and no Play is kept.
    if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        return;
    }
    // Clip length in ms: 176400 bytes of 44100 Hz 16-bit stereo is 1,000,000 µs, or 1000 ms, so
    // with kPlayGraceMs the deadline is 6000 ms away.
    const qint64 clipMs = qint64(pa_bytes_to_usec(quint64(p->clip->data.size()), &spec) / PA_USEC_PER_MSEC);
    p->deadline = soundsTimerIn(
        m_loop, int(clipMs) + kPlayGraceMs,
        [](pa_mainloop_api* api, pa_time_event* event, const timeval*, void* userdata) {
            auto* play = static_cast<Play*>(userdata);
            api->time_free(event);
            play->deadline = nullptr;
            // A stream that has neither finished nor failed by then is ended anyway.
            play->owner->finish(*play);
        },
        p);
    m_plays.push_back(std::move(play));
}

void PulseSystemSounds::onStreamState(pa_stream* stream, void* userdata)
{
    auto* play = static_cast<Play*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    // READY starts the first write; a failed or terminated stream ends the play.
    if (state == PA_STREAM_READY)
        writeSome(*play);
    else if (!PA_STREAM_IS_GOOD(state))
        play->owner->finish(*play);
}

void PulseSystemSounds::onWrite(pa_stream*, size_t, void* userdata)
{
    writeSome(*static_cast<Play*>(userdata));
}

void PulseSystemSounds::writeSome(Play& play)
{
    // Nothing more is written once the play has ended or its drain has begun.
    if (play.done || play.drain || !play.stream) return;
    if (pa_stream_get_state(play.stream) != PA_STREAM_READY) return;
    const size_t room = pa_stream_writable_size(play.stream);
    // (size_t)-1 is libpulse's error value for the writable size.
    if (room == size_t(-1)) {
        play.owner->finish(play);
        return;
    }
    const pa_sample_spec spec = clipSpec(*play.clip);
    const size_t frame = pa_frame_size(&spec);
    const size_t left = size_t(play.clip->data.size()) - play.written;
    size_t bytes = std::min(room, left);
    // Rounds down to whole frames: room for 1023 bytes with 4-byte frames writes 1020.
    bytes -= bytes % frame;
    if (bytes > 0) {
        // Copied by libpulse (no free callback).
        if (pa_stream_write(play.stream, play.clip->data.constData() + play.written, bytes, nullptr, 0,
                            PA_SEEK_RELATIVE) < 0) {
            play.owner->finish(play);
            return;
        }
        play.written += bytes;
    }
    // Data remains: the next write callback continues from play.written.
    if (play.written < size_t(play.clip->data.size())) return;
    // All of it is with the server: the stream ends once it has played.
    play.drain = pa_stream_drain(
        play.stream,
        [](pa_stream*, int, void* userdata) {
            auto* p = static_cast<Play*>(userdata);
            // The operation is released here, so reap() does not cancel it again.
            if (p->drain) pa_operation_unref(std::exchange(p->drain, nullptr));
            p->owner->finish(*p);
        },
        &play);
    // A drain that could not start ends the play at once.
    if (!play.drain) play.owner->finish(play);
}

// Marks the play over; the stream goes from the loop itself, outside the stream's callbacks.
void PulseSystemSounds::finish(Play& play)
{
    // Repeat calls from the timer, the drain callback or the stream state do nothing.
    if (play.done) return;
    play.done = true;
    // One pending reaper serves every play finished before it runs.
    if (m_reaper) return;
    m_reaper = soundsTimerIn(
        m_loop, 0,
        [](pa_mainloop_api* api, pa_time_event* event, const timeval*, void* userdata) {
            auto* self = static_cast<PulseSystemSounds*>(userdata);
            api->time_free(event);
            self->m_reaper = nullptr;
            // Runs on a later loop iteration, outside any stream callback, so a stream is not
            // freed from inside its own callback.
            self->reap();
        },
        this);
}

void PulseSystemSounds::reap()
{
    for (auto it = m_plays.begin(); it != m_plays.end();) {
        Play& play = **it;
        if (!play.done) {
            ++it;
            continue;
        }
        // A pending deadline would otherwise fire with a freed Play.
        soundsFreeTimer(m_loop, play.deadline);
        if (play.drain) {
            // Its callback is never called once cancelled.
            pa_operation_cancel(play.drain);
            pa_operation_unref(std::exchange(play.drain, nullptr));
        }
        // The stream loses its callbacks before it is disconnected and released; erasing the Play
        // also drops its hold on the clip.
        if (pa_stream* stream = std::exchange(play.stream, nullptr)) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        it = m_plays.erase(it);
    }
}

} // namespace tarrow
