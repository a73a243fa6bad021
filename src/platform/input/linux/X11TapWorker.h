#pragma once

#include "platform/input/KeyEvent.h"
#include "platform/input/linux/X11Display.h"
#include "platform/input/linux/X11EchoFilter.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tarrow {

// The X side of the keyboard tap, on a thread of its own with its own connection: reads XInput2
// raw key events, turns them into KeyEvents and hands each to `deliver` (which answers later, from
// the main thread), and owns the synchronous passive grabs of the swallowable keys. A grab freezes
// the keyboard at the key press until the answer for that press is known; when the answer does not
// come within `answerTimeout` (the main thread is stuck) the press is replayed to the focused
// window, every grab is dropped before the replay (replayed under a live grab, the key stays down
// in the server and auto-repeats) and `timedOut` is called; until grabs are set again nothing
// waits, so a busy application never freezes the user's keyboard. After a swallowed press the worker
// keeps the keyboard (synchronous, one event at a time) until that key's release, which it swallows
// too; any other key meanwhile is replayed to the window at once and ends the keeping. A held-back key
// pressed while another client holds the keyboard does not fire our grab; it and its release are not
// delivered.
class X11TapWorker
{
public:
    using Deliver = std::function<std::shared_future<bool>(const KeyEvent&)>;

    // Null when the display or XInput 2.2 is not there.
    static std::unique_ptr<X11TapWorker> start(const QByteArray& displayName,
                                               std::shared_ptr<X11EchoFilter::Queue> echoes, Deliver deliver,
                                               std::function<void()> timedOut,
                                               std::chrono::milliseconds answerTimeout);
    ~X11TapWorker();

    // X11 keycodes to hold back; replaces the previous set. Thread-safe; from another thread it
    // waits (briefly) until the server has the new grabs, so the next key press already meets them.
    void setGrabs(const QList<unsigned>& keycodes);

private:
    X11TapWorker() = default;
    bool connect(const QByteArray& displayName);
    void run();
    void wake();
    void requestGrabs(const QList<unsigned>& keycodes, bool waitUntilApplied);
    void applyGrabs();
    void dropGrabs();
    void readEvents();
    void handleRawKey(unsigned keycode, bool down);
    // Whether the press just read activated our passive grab (false: another client holds the keyboard).
    bool ourGrabFired();
    void handleGrabbedKey(unsigned keycode, bool down, bool repeat, unsigned long time);
    void handleHeldKey(unsigned keycode, bool down, bool repeat, unsigned long time);
    // The handler's answer for a press of a grabbed key (false also when it does not come in time).
    bool answerFor(unsigned keycode, bool repeat);
    // Lets go of the keyboard we kept after a swallowed press.
    void releaseHold();
    std::optional<KeyEvent> makeEvent(unsigned keycode, bool down, bool repeat);

    X11Display m_display;
    int m_xiOpcode = 0;
    int m_keyboard = 0;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::shared_ptr<X11EchoFilter::Queue> m_echoes;
    Deliver m_deliver;
    std::function<void()> m_timedOut;
    std::chrono::milliseconds m_answerTimeout{1000};

    std::mutex m_mutex; // guards the three below
    std::condition_variable m_grabsApplied;
    std::optional<QList<unsigned>> m_wantedGrabs;
    quint64 m_grabsRequested = 0;
    quint64 m_grabsDone = 0;

    // Worker thread only.
    QList<unsigned> m_grabbed;
    bool m_stalled = false; // an answer came too late: nothing waits until grabs are set again
    QSet<unsigned> m_down;
    QSet<quint16> m_heldModifiers;
    QHash<unsigned, std::shared_future<bool>> m_decisions; // answer for the last raw press of a grabbed key
    QSet<unsigned> m_keptFromUs;                           // pressed while another client held the keyboard
    bool m_holding = false;         // we keep the keyboard after a swallowed press, until its release
    QSet<unsigned> m_swallowedDown; // swallowed presses whose releases are still to be swallowed
};

} // namespace tarrow
