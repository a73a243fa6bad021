#include "platform/input/linux/X11TapWorker.h"

#include "platform/foundation/Logger.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/linux/X11KeyTable.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tarrow {

std::unique_ptr<X11TapWorker> X11TapWorker::start(const QByteArray& displayName,
                                                  std::shared_ptr<X11EchoFilter::Queue> echoes,
                                                  Deliver deliver, std::function<void()> timedOut,
                                                  std::chrono::milliseconds answerTimeout)
{
    std::unique_ptr<X11TapWorker> worker(new X11TapWorker());
    if (!worker->connect(displayName)) return nullptr;
    worker->m_echoes = std::move(echoes);
    worker->m_deliver = std::move(deliver);
    worker->m_timedOut = std::move(timedOut);
    worker->m_answerTimeout = answerTimeout;
    worker->m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (worker->m_wakeFd < 0) return nullptr;
    worker->m_thread = std::thread([w = worker.get()] { w->run(); });
    return worker;
}

X11TapWorker::~X11TapWorker()
{
    m_stop = true;
    if (m_thread.joinable()) {
        wake();
        m_thread.join();
    }
    if (m_wakeFd >= 0) close(m_wakeFd);
    // Closing the connection drops its grabs and selections.
}

bool X11TapWorker::connect(const QByteArray& displayName)
{
    X11Display display(displayName);
    if (!display) return false;
    Display* dpy = display.get();
    int event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(dpy, "XInputExtension", &m_xiOpcode, &event, &error)) return false;
    // Raw events reach a root-window selection only from 2.1 on; the server answers with the
    // highest version it has, which may be lower than the one asked for.
    if (XIQueryVersion(dpy, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2))
        return false;

    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(dpy, XIAllMasterDevices, &count);
    for (int i = 0; i < count && !m_keyboard; ++i)
        if (devices[i].use == XIMasterKeyboard) m_keyboard = devices[i].deviceid;
    XIFreeDeviceInfo(devices);
    if (!m_keyboard) return false;

    // Raw events of every device; only the slave copies are used (deviceid == sourceid).
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllDevices, int(sizeof(bits)), bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
    XSync(dpy, False);
    m_display = std::move(display);
    return true;
}

void X11TapWorker::setGrabs(const QList<unsigned>& keycodes)
{
    requestGrabs(keycodes, true);
}

void X11TapWorker::requestGrabs(const QList<unsigned>& keycodes, bool waitUntilApplied)
{
    std::unique_lock lock(m_mutex);
    m_wantedGrabs = keycodes;
    const quint64 request = ++m_grabsRequested;
    wake();
    if (!waitUntilApplied) return;
    // Bounded: the worker may itself be waiting for an answer from this thread.
    m_grabsApplied.wait_for(lock, 2 * m_answerTimeout, [&] { return m_grabsDone >= request || m_stop; });
}

void X11TapWorker::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_wakeFd, &one, sizeof(one));
}

void X11TapWorker::run()
{
    const int xfd = m_display.fd();
    while (!m_stop) {
        applyGrabs();
        readEvents();
        pollfd fds[2] = {{xfd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            uint64_t value = 0;
            [[maybe_unused]] const auto got = read(m_wakeFd, &value, sizeof(value));
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) break;
    }
}

void X11TapWorker::dropGrabs()
{
    Display* dpy = m_display.get();
    X11ErrorTrap trap(dpy);
    XIGrabModifiers any{int(XIAnyModifier), 0};
    for (unsigned code : std::as_const(m_grabbed))
        XIUngrabKeycode(dpy, m_keyboard, int(code), DefaultRootWindow(dpy), 1, &any);
    m_grabbed.clear();
}

void X11TapWorker::applyGrabs()
{
    std::optional<QList<unsigned>> wanted;
    quint64 request = 0;
    {
        std::lock_guard lock(m_mutex);
        wanted.swap(m_wantedGrabs);
        request = m_grabsRequested;
    }
    if (!wanted) return;
    Display* dpy = m_display.get();
    // New grabs (or none: the tap is disabled) end a hold, too.
    releaseHold();
    dropGrabs();
    m_stalled = false;
    X11ErrorTrap trap(dpy);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    XIEventMask mask{m_keyboard, int(sizeof(bits)), bits};
    for (unsigned code : std::as_const(*wanted)) {
        XIGrabModifiers mods{int(XIAnyModifier), 0};
        const int failed = XIGrabKeycode(dpy, m_keyboard, int(code), DefaultRootWindow(dpy), XIGrabModeSync,
                                         XIGrabModeAsync, False, &mask, 1, &mods);
        if (failed > 0 || trap.failed())
            tlog(QStringLiteral("[EventTap] Key %1 is grabbed by another client").arg(code));
        else
            m_grabbed.append(code);
    }
    XSync(dpy, False);
    {
        std::lock_guard lock(m_mutex);
        m_grabsDone = request;
    }
    m_grabsApplied.notify_all();
}

void X11TapWorker::readEvents()
{
    Display* dpy = m_display.get();
    while (XPending(dpy)) {
        XEvent event;
        XNextEvent(dpy, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_xiOpcode || !XGetEventData(dpy, cookie))
            continue;
        if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            if (raw->deviceid == raw->sourceid)
                handleRawKey(unsigned(raw->detail), cookie->evtype == XI_RawKeyPress);
        } else if (cookie->evtype == XI_KeyPress || cookie->evtype == XI_KeyRelease) {
            const auto* ev = static_cast<const XIDeviceEvent*>(cookie->data);
            handleGrabbedKey(unsigned(ev->detail), cookie->evtype == XI_KeyPress, ev->flags & XIKeyRepeat,
                             ev->time);
        }
        XFreeEventData(dpy, cookie);
    }
}

std::optional<KeyEvent> X11TapWorker::makeEvent(unsigned keycode, bool down, bool repeat)
{
    const auto key = X11KeyTable::virtualKey(keycode);
    if (!key) return std::nullopt;
    if (VirtualKey::isModifierKey(*key)) {
        if (down)
            m_heldModifiers.insert(*key);
        else
            m_heldModifiers.remove(*key);
    }
    KeyEvent event;
    event.keyCode = *key;
    for (quint16 held : std::as_const(m_heldModifiers))
        event.flags |= ModifierFlag::forKey(held);
    event.isRepeat = repeat;
    if (VirtualKey::isModifierKey(*key))
        event.type = KeyEventType::FlagsChanged;
    else
        event.type = down ? KeyEventType::KeyDown : KeyEventType::KeyUp;
    return event;
}

bool X11TapWorker::ourGrabFired()
{
    // The press that activates our passive grab is processed together with its raw event; after
    // a round trip it is in our queue when the grab fired. It does not fire while another client
    // holds an active grab of the keyboard (a screen locker, a menu, a password prompt).
    Display* dpy = m_display.get();
    XSync(dpy, False);
    struct Seek
    {
        int opcode;
        bool found;
    } seek{m_xiOpcode, false};
    XEvent unused;
    XCheckIfEvent(
        dpy, &unused,
        [](Display*, XEvent* ev, XPointer arg) -> Bool {
            auto* s = reinterpret_cast<Seek*>(arg);
            if (ev->xcookie.type == GenericEvent && ev->xcookie.extension == s->opcode &&
                ev->xcookie.evtype == XI_KeyPress)
                s->found = true;
            return False; // look, never take
        },
        reinterpret_cast<XPointer>(&seek));
    return seek.found;
}

void X11TapWorker::handleRawKey(unsigned keycode, bool down)
{
    if (m_echoes->consume(keycode, down)) return;
    // Keys meant for the client that holds the keyboard are not hotkeys: not seen at all, nor
    // their releases.
    if (!down && m_keptFromUs.remove(keycode)) return;
    if (down && m_grabbed.contains(keycode) && !m_down.contains(keycode) && !ourGrabFired()) {
        m_keptFromUs.insert(keycode);
        tlog(QStringLiteral("[EventTap] Keyboard is held by another client; key %1 ignored").arg(keycode));
        return;
    }
    const bool repeat = down && m_down.contains(keycode);
    if (down)
        m_down.insert(keycode);
    else
        m_down.remove(keycode);
    const auto event = makeEvent(keycode, down, repeat);
    if (!event) return;
    auto answer = m_deliver(*event);
    if (down && m_grabbed.contains(keycode)) m_decisions.insert(keycode, std::move(answer));
}

void X11TapWorker::handleGrabbedKey(unsigned keycode, bool down, bool repeat, unsigned long time)
{
    // While we hold the keyboard after a swallowed press, every key event comes here and the
    // keyboard is frozen again after each one until we let it go on.
    if (m_holding) return handleHeldKey(keycode, down, repeat, time);
    if (!down) return;
    // A passive grab fired: the keyboard is frozen until we answer. Auto-repeats of a held key
    // come here too (the server makes no raw events for them).
    const bool swallow = answerFor(keycode, repeat);
    Display* dpy = m_display.get();
    if (swallow) {
        // Keep the keyboard, one event at a time, until this key's release, which is swallowed too:
        // the focused window sees neither half of the hotkey. Any other key meanwhile is replayed to
        // the window at once and ends the hold.
        m_holding = true;
        m_swallowedDown = {keycode};
        XIAllowEvents(dpy, m_keyboard, XISyncDevice, time);
    } else {
        XIAllowEvents(dpy, m_keyboard, XIReplayDevice, time);
    }
    XFlush(dpy);
}

void X11TapWorker::handleHeldKey(unsigned keycode, bool down, bool repeat, unsigned long time)
{
    Display* dpy = m_display.get();
    if (!down && m_swallowedDown.remove(keycode)) {
        // The release of a swallowed press: kept from the window too.
        if (m_swallowedDown.isEmpty()) {
            releaseHold();
        } else {
            XIAllowEvents(dpy, m_keyboard, XISyncDevice, time);
        }
        XFlush(dpy);
        return;
    }
    // A press of a key we may hold back (an auto-repeat of the held hotkey, Escape, another
    // hotkey) waits for its answer like a press that fired our grab; everything else, and a press
    // the handler lets through, goes to the window, which ends the hold.
    const bool ours = down && (m_grabbed.contains(keycode) || m_swallowedDown.contains(keycode));
    if (ours && answerFor(keycode, repeat)) {
        m_swallowedDown.insert(keycode);
        XIAllowEvents(dpy, m_keyboard, XISyncDevice, time);
    } else {
        m_holding = false;
        m_swallowedDown.clear();
        XIAllowEvents(dpy, m_keyboard, XIReplayDevice, time);
    }
    XFlush(dpy);
}

void X11TapWorker::releaseHold()
{
    if (!m_holding) return;
    m_holding = false;
    m_swallowedDown.clear();
    XIUngrabDevice(m_display.get(), m_keyboard, CurrentTime);
}

bool X11TapWorker::answerFor(unsigned keycode, bool repeat)
{
    std::shared_future<bool> answer;
    if (repeat) {
        if (const auto event = makeEvent(keycode, true, true)) answer = m_deliver(*event);
    } else {
        answer = m_decisions.take(keycode);
    }
    if (!answer.valid() || m_stalled) return false;
    if (answer.wait_for(m_answerTimeout) == std::future_status::ready) {
        try {
            return answer.get();
        } catch (const std::future_error&) { // the tap went away before answering
            return false;
        }
    }
    // The main thread is stuck: give the keyboard back and stop grabbing at once, so presses
    // queued behind this one do not wait in turn; the tap is re-enabled (and grabs again) once the
    // main thread answers.
    m_stalled = true;
    dropGrabs();
    if (m_timedOut) m_timedOut();
    return false;
}

} // namespace tarrow
