#pragma once

#include "platform/audio/SystemSounds.h"

#include <QByteArray>
#include <list>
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

// Interface sounds through a PulseAudio (or PipeWire pulse) connection of our own. Qt Multimedia's
// pulse code is not used: it aborted the program on a libpulse assertion when a stream went away
// under it. A sound is a WAV file decoded once into memory; each play is a playback stream of its
// own that is given the whole clip and ends itself. Every libpulse call is checked: a stream, sink
// or server that goes away ends the sound, never the program, and the next play connects again.
// Nothing waits on the server; create() and play() may be called from any thread.
class PulseSystemSounds final : public SystemSounds
{
public:
    PulseSystemSounds();
    ~PulseSystemSounds() override;
    PulseSystemSounds(const PulseSystemSounds&) = delete;
    PulseSystemSounds& operator=(const PulseSystemSounds&) = delete;

    // Plays waiting for the connection beyond this are dropped, and so are those still waiting
    // after kConnectWaitMs.
    static constexpr int kMaxWaitingPlays = 4;
    // Sounds playing at once; a play past them is dropped, so a flood of plays opens no more streams.
    static constexpr int kMaxPlays = 8;
    static constexpr int kConnectWaitMs = 2000;
    // A stream that has not finished its clip this long after the clip's own length is ended.
    static constexpr int kPlayGraceMs = 5000;

    std::optional<quint32> create(const QString& path) override;
    void play(quint32 soundId) override;

    // Plays under way (waiting for the connection or streaming).
    int activePlays() const;

    // A WAV file's samples as the file holds them, in a libpulse sample format.
    struct Clip
    {
        int format = 0; // pa_sample_format_t
        quint32 rate = 0;
        quint8 channels = 0;
        QByteArray data; // whole frames only
    };
    // PCM (8, 16, 24 or 32 bits) or 32-bit float, plain or extensible; nullopt for anything else.
    static std::optional<Clip> decodeWav(const QByteArray& file);

private:
    struct Play
    {
        PulseSystemSounds* owner = nullptr;
        std::shared_ptr<const Clip> clip;
        pa_stream* stream = nullptr;
        pa_operation* drain = nullptr;
        pa_time_event* deadline = nullptr;
        size_t written = 0;
        bool done = false;
    };

    // Loop lock held for all of these.
    void connect();
    void dropContext();
    void onContextState();
    void startPlay(std::shared_ptr<const Clip> clip);
    static void onStreamState(pa_stream* stream, void* play);
    static void onWrite(pa_stream* stream, size_t bytes, void* play);
    static void writeSome(Play& play);
    void finish(Play& play);
    void reap();

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_connectDeadline = nullptr;
    pa_time_event* m_reaper = nullptr;
    bool m_lostLogged = false;
    std::list<std::unique_ptr<Play>> m_plays;           // loop lock
    std::vector<std::shared_ptr<const Clip>> m_waiting; // loop lock: for the connection
    mutable std::mutex m_clipsMutex;
    std::map<quint32, std::shared_ptr<const Clip>> m_clips; // m_clipsMutex
    quint32 m_nextId = 1;                                   // m_clipsMutex
};

} // namespace tarrow
