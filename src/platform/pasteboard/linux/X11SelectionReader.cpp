/*
 * Reads the CLIPBOARD selection directly over Xlib, with one deadline for the whole read.
 * readClipboard opens a private connection with an error trap and builds a Session, which holds a
 * hidden 1x1 window and its atoms. It asks the owner for TARGETS and then converts each content
 * target in turn. Each conversion sends XConvertSelection, waits for SelectionNotify and reads the
 * reply property, following INCR for large values. UTF8_STRING or STRING supplies text/plain when
 * the owner offers none.
 */
#include "platform/pasteboard/linux/X11SelectionReader.h"

#include "platform/input/linux/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <climits>
#include <memory>
#include <poll.h>

namespace tarrow {

namespace {

using Clock = std::chrono::steady_clock;

struct DisplayCloser
{
    void operator()(Display* d) const { XCloseDisplay(d); }
};

class Session
{
public:
    Session(Display* dpy, Clock::time_point deadline) : m_dpy(dpy), m_deadline(deadline)
    {
        // The window receives each converted value as a property; PropertyChangeMask is needed to
        // see INCR chunks arrive.
        m_window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(dpy, m_window, PropertyChangeMask);
        m_clipboard = atom("CLIPBOARD");
        m_property = atom("TARROW_CLIPBOARD_SNAPSHOT");
        m_incr = atom("INCR");
    }
    ~Session() { XDestroyWindow(m_dpy, m_window); }

    Atom atom(const char* name) { return XInternAtom(m_dpy, name, False); }
    bool timedOut() const { return m_timedOut; }

    // The data of one target; none when the owner refuses it or time runs out.
    std::optional<std::pair<Atom, QByteArray>> convert(Atom target)
    {
        // CurrentTime asks for whatever the owner holds right now.
        XConvertSelection(m_dpy, m_clipboard, target, m_property, m_window, CurrentTime);
        XEvent event;
        if (!waitFor(event, [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == m_window;
            }))
            return std::nullopt;
        // A None property means the owner refused this target.
        if (event.xselection.property == None) return std::nullopt;
        auto first = take();
        // A value typed INCR is only the announcement; the take() that read it also deleted the
        // property, which tells the owner to send the first chunk.
        if (!first || first->first != m_incr) return first;
        // INCR: each chunk is a new value of the property; an empty one ends the transfer.
        QByteArray data;
        Atom type = None;
        for (;;) {
            if (!waitFor(event, [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == m_window &&
                           e.xproperty.atom == m_property && e.xproperty.state == PropertyNewValue;
                }))
                return std::nullopt;
            auto chunk = take();
            if (!chunk) return std::nullopt;
            // Example: chunks of 262144, 262144 and 12 bytes, then an empty one, return 524300
            // bytes under the type of the last non-empty chunk.
            if (chunk->second.isEmpty()) return std::pair{type, data};
            type = chunk->first;
            data += chunk->second;
        }
    }

private:
    // Reads and deletes the property (the deletion asks an INCR owner for the next chunk).
    std::optional<std::pair<Atom, QByteArray>> take()
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads the whole value in one request of up to LONG_MAX/4 longs and deletes the property
        // in the same call.
        if (XGetWindowProperty(m_dpy, m_window, m_property, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                               &format, &items, &after, &data) != Success) {
            if (data) XFree(data);
            return std::nullopt;
        }
        // Xlib hands back 32-bit items as longs, so each one takes sizeof(long) bytes in the
        // buffer; three atoms on a 64-bit host are 24 bytes.
        const int unit = format == 32 ? int(sizeof(long)) : format == 16 ? int(sizeof(short)) : 1;
        QByteArray bytes(reinterpret_cast<const char*>(data), data ? int(items) * unit : 0);
        if (data) XFree(data);
        // The flush sends the deletion now, so an INCR owner is not kept waiting for the request
        // for its next chunk.
        XFlush(m_dpy);
        return std::pair{type, bytes};
    }

    // Returns true with the first matching event and throws away every unmatched event read on the
    // way. It returns false, and sets the timed-out flag, once the shared deadline has passed.
    template <typename Match> bool waitFor(XEvent& out, Match match)
    {
        XFlush(m_dpy);
        for (;;) {
            while (XPending(m_dpy)) {
                XNextEvent(m_dpy, &out);
                if (match(out)) return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
            if (left.count() <= 0) {
                m_timedOut = true;
                return false;
            }
            pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
            // Sleeps until the connection has input or the remaining time is used up; the extra
            // millisecond makes the wake-up land past the deadline, so the next check ends the
            // wait.
            poll(&p, 1, int(left.count()) + 1);
        }
    }

    Display* m_dpy;
    Clock::time_point m_deadline;
    Window m_window = 0;
    Atom m_clipboard = None, m_property = None, m_incr = None;
    bool m_timedOut = false;
};

QString atomName(Display* dpy, Atom atom)
{
    char* name = XGetAtomName(dpy, atom);
    // An atom with no name gives an empty string, which matches no target test below.
    if (!name) return {};
    const QString out = QString::fromLatin1(name);
    XFree(name);
    return out;
}

} // namespace

X11SelectionReader::Result X11SelectionReader::readClipboard(const QByteArray& displayName,
                                                             std::chrono::milliseconds bound)
{
    // The deadline is set before connecting, so opening the display counts against the bound.
    const auto deadline = Clock::now() + bound;
    std::unique_ptr<Display, DisplayCloser> display(
        XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData()));
    // Without a connection the outcome stays failed and the content stays empty.
    if (!display) return {};
    Display* dpy = display.get();
    // A bogus atom in an owner's target list answers BadAtom; the calls below answer it through
    // their results. Trapped on this connection alone: other threads' traps keep their errors.
    X11ErrorTrap trap(dpy);
    Session session(dpy, deadline);
    // No owner counts as a successful read of an empty clipboard.
    if (XGetSelectionOwner(dpy, session.atom("CLIPBOARD")) == None) return {Outcome::read, {}};

    const auto targets = session.convert(session.atom("TARGETS"));
    if (!targets) return {session.timedOut() ? Outcome::timedOut : Outcome::failed, {}};
    // TARGETS arrives as a list of atoms stored as longs, following take()'s unit size.
    const auto* atoms = reinterpret_cast<const long*>(targets->second.constData());
    const qsizetype count = targets->second.size() / qsizetype(sizeof(long));

    Result result{Outcome::read, {}};
    std::optional<QByteArray> utf8, latin1;
    for (qsizetype i = 0; i < count; ++i) {
        const Atom target = Atom(atoms[i]);
        const QString name = atomName(dpy, target);
        const bool text = name == QLatin1String("UTF8_STRING") || name == QLatin1String("STRING");
        // A target is kept when its name looks like a MIME type or is the password hint.
        const bool content = name.contains(QLatin1Char('/')) || name == PasteboardType::passwordManagerHint;
        if (!text && !content) continue; // TARGETS, TIMESTAMP, MULTIPLE...
        auto data = session.convert(target);
        // Any timeout abandons the whole read and drops whatever was already gathered.
        if (session.timedOut()) return {Outcome::timedOut, {}};
        // A refused target is simply skipped.
        if (!data) continue;
        if (name == QLatin1String("UTF8_STRING"))
            utf8 = data->second;
        else if (name == QLatin1String("STRING"))
            latin1 = data->second;
        else if (std::none_of(result.content.cbegin(), result.content.cend(),
                              [&](const PasteboardEntry& e) { return e.type == name; }))
            result.content.append({name, data->second});
    }
    const bool hasPlain =
        std::any_of(result.content.cbegin(), result.content.cend(),
                    [](const PasteboardEntry& e) { return e.type == PasteboardType::plainText; });
    // UTF8_STRING wins over STRING; STRING is Latin-1 and is re-encoded to UTF-8.
    if (!hasPlain && (utf8 || latin1))
        result.content.prepend(
            {PasteboardType::plainText, utf8 ? *utf8 : QString::fromLatin1(*latin1).toUtf8()});
    return result;
}

} // namespace tarrow
