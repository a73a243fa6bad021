#include "platform/input/linux/X11KeySynthesizer.h"

#include "platform/input/KeyCodes.h"
#include "platform/input/linux/X11HeldModifiers.h"
#include "platform/input/linux/X11KeyTable.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tarrow {

namespace {
// The key pressed for each flag, and the keys that count as holding it.
struct FlagKeys
{
    quint64 flag;
    quint16 press;
    std::initializer_list<quint16> held;
};
const FlagKeys kFlagKeys[] = {
    {ModifierFlag::Control, VirtualKey::Control, {VirtualKey::Control}},
    {ModifierFlag::Shift, VirtualKey::Shift, {VirtualKey::Shift, VirtualKey::RightShift}},
    {ModifierFlag::Option, VirtualKey::Option, {VirtualKey::Option, VirtualKey::RightOption}},
    {ModifierFlag::Command, VirtualKey::Command, {VirtualKey::Command, VirtualKey::RightCommand}},
    {ModifierFlag::Function, VirtualKey::Function, {VirtualKey::Function}},
};

// X modifiers that satisfy the flags (Right Ctrl plays Fn, so Fn is a Control key here).
unsigned keptMasks(quint64 flags)
{
    unsigned masks = 0;
    if (flags & (ModifierFlag::Control | ModifierFlag::Function)) masks |= ControlMask;
    if (flags & ModifierFlag::Shift) masks |= ShiftMask;
    if (flags & ModifierFlag::Option) masks |= Mod1Mask;
    if (flags & ModifierFlag::Command) masks |= Mod4Mask;
    return masks;
}
} // namespace

X11KeySynthesizer::X11KeySynthesizer(QByteArray displayName, std::shared_ptr<X11EchoFilter> echoes)
    : m_displayName(std::move(displayName)), m_echoes(std::move(echoes))
{
}

X11KeySynthesizer::~X11KeySynthesizer()
{
    if (!m_display) return;
    releasePutBackKeys();
    for (auto it = m_pressedFor.cbegin(); it != m_pressedFor.cend(); ++it) {
        if (const auto code = X11KeyTable::x11Keycode(it.key())) fakeKey(*code, false);
        for (auto m = it.value().crbegin(); m != it.value().crend(); ++m)
            fakeKey(*m, false);
    }
    XSync(m_display.get(), False);
}

bool X11KeySynthesizer::connected()
{
    if (!m_display && !m_triedConnect) {
        m_triedConnect = true;
        X11Display display(m_displayName);
        int event = 0, error = 0, major = 0, minor = 0;
        if (display && XTestQueryExtension(display.get(), &event, &error, &major, &minor))
            m_display = std::move(display);
    }
    return bool(m_display);
}

void X11KeySynthesizer::fakeKey(unsigned x11Keycode, bool down)
{
    m_echoes->expect(x11Keycode, down);
    XTestFakeKeyEvent(m_display.get(), x11Keycode, down ? True : False, CurrentTime);
}

QList<unsigned> X11KeySynthesizer::modifiersToPress(quint64 flags)
{
    char keys[32] = {};
    XQueryKeymap(m_display.get(), keys);
    const auto isDown = [&](unsigned code) { return code < 256 && (keys[code / 8] & (1 << (code % 8))); };
    QList<unsigned> press;
    for (const FlagKeys& f : kFlagKeys) {
        if (!(flags & f.flag)) continue;
        bool held = false;
        for (quint16 key : f.held)
            for (unsigned code : X11KeyTable::x11Keycodes(key))
                held = held || isDown(code);
        const auto code = X11KeyTable::x11Keycode(f.press);
        if (!held && code) press.append(*code);
    }
    return press;
}

bool X11KeySynthesizer::postKey(quint16 keyCode, bool down, quint64 flags)
{
    const auto code = X11KeyTable::x11Keycode(keyCode);
    if (!code || !connected()) return false;
    releasePutBackKeys();
    if (down) {
        // Other modifiers the user holds are lifted for the length of the chord: with Shift
        // still down from typing, Ctrl+V would arrive as Ctrl+Shift+V, which is no paste.
        const QList<unsigned> lifted = X11HeldModifiers::downExcept(m_display.get(), keptMasks(flags));
        for (unsigned m : lifted)
            fakeKey(m, false);
        m_liftedFor.insert(keyCode, lifted);
        const QList<unsigned> modifiers = modifiersToPress(flags);
        for (unsigned m : modifiers)
            fakeKey(m, true);
        m_pressedFor.insert(keyCode, modifiers);
        fakeKey(*code, true);
    } else {
        fakeKey(*code, false);
        const QList<unsigned> modifiers = m_pressedFor.take(keyCode);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            fakeKey(*it, false);
        // Put back only what a keyboard still holds; a key let go of meanwhile stays up.
        const QList<unsigned> lifted = m_liftedFor.take(keyCode);
        for (unsigned m : X11HeldModifiers::stillHeldPhysically(m_display.get(), lifted)) {
            fakeKey(m, true);
            m_putBack.insert(m);
        }
    }
    XFlush(m_display.get());
    return true;
}

// The server repeats a key that stays down past its auto-repeat delay (30 ms for some users), also
// a synthesized one. So a stroke's queries come first (each reply flushes what is queued), and
// every event of the stroke, from the first modifier to the last, leaves in a single flush: the
// server handles the release right after the press, whatever our thread does meanwhile.
bool X11KeySynthesizer::postKeyStroke(quint16 keyCode, quint64 flags)
{
    const auto code = X11KeyTable::x11Keycode(keyCode);
    if (!code || !connected()) return false;
    releasePutBackKeys();
    Display* dpy = m_display.get();
    const QList<unsigned> lifted = X11HeldModifiers::downExcept(dpy, keptMasks(flags));
    const QList<unsigned> modifiers = modifiersToPress(flags);
    const QList<unsigned> putBack =
        lifted.isEmpty() ? QList<unsigned>() : X11HeldModifiers::stillHeldPhysically(dpy, lifted);
    for (unsigned m : lifted)
        fakeKey(m, false);
    for (unsigned m : modifiers)
        fakeKey(m, true);
    fakeKey(*code, true);
    fakeKey(*code, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        fakeKey(*it, false);
    for (unsigned m : putBack) {
        fakeKey(m, true);
        m_putBack.insert(m);
    }
    XFlush(dpy);
    return true;
}

void X11KeySynthesizer::releasePutBackKeys()
{
    // A modifier we put back stays down on the synthetic keyboard after the user lets go of the
    // real one; clear it there once no keyboard shows it down, or the next synthetic press of that
    // modifier (ours or another program's) would be taken for a repeat and dropped.
    if (m_putBack.isEmpty()) return;
    char keys[32] = {};
    XQueryKeymap(m_display.get(), keys);
    for (auto it = m_putBack.begin(); it != m_putBack.end();) {
        if (*it < 256 && (keys[*it / 8] & (1 << (*it % 8)))) {
            ++it;
            continue;
        }
        fakeKey(*it, false);
        it = m_putBack.erase(it);
    }
}

bool X11KeySynthesizer::postMouseButton(QPointF at, bool down)
{
    if (!connected()) return false;
    Display* dpy = m_display.get();
    XTestFakeMotionEvent(dpy, -1, qRound(at.x()), qRound(at.y()), CurrentTime);
    XTestFakeButtonEvent(dpy, Button1, down ? True : False, CurrentTime);
    XFlush(dpy);
    return true;
}

bool X11KeySynthesizer::warpPointer(QPointF to)
{
    if (!connected()) return false;
    Display* dpy = m_display.get();
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, qRound(to.x()), qRound(to.y()));
    XFlush(dpy);
    return true;
}

std::optional<QPointF> X11KeySynthesizer::pointerPosition() const
{
    if (!m_display) const_cast<X11KeySynthesizer*>(this)->connected();
    if (!m_display) return std::nullopt;
    Display* dpy = m_display.get();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
        return std::nullopt;
    return QPointF(rootX, rootY);
}

} // namespace tarrow
