/*
 * Sends Control plus a letter key through XTest on its own display connection, the default display
 * when no name is given. Without XTest the connection is dropped, and every call then returns 0 or
 * false. A key-down looks the letter's keycode up in the server's current mapping, releases held
 * Shift/Alt/Super-type modifiers, presses Control unless it is already down, then presses the key.
 * The key-up releases the key and only a Control this sender pressed.
 */
#include "desktop/linux/XTestShortcutSender.h"

#include "platform/foundation/Logger.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>

namespace tarrow {

void XTestShortcutSender::Closer::operator()(_XDisplay* display) const
{
    if (display) XCloseDisplay(display);
}

XTestShortcutSender::XTestShortcutSender(const QByteArray& displayName)
    : m_display(XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData()))
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (m_display && !XTestQueryExtension(m_display.get(), &event, &error, &major, &minor)) {
        tlog(QStringLiteral("[UTILITY] XTest extension is not available"));
        m_display.reset();
    }
}

XTestShortcutSender::~XTestShortcutSender() = default;

namespace {
// Looks the keysym up in the server's current mapping (not Xlib's cached copy, which only
// refreshes when this connection processes the mapping events of a layout switch). Unshifted
// positions win over shifted ones.
KeyCode findKeycode(Display* dpy, KeySym sym)
{
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    // Fetches the whole keycode range fresh from the server; perCode is the number of keysyms per
    // keycode, so the keysym in a given column of a keycode sits at (code - minCode) * perCode +
    // column.
    KeySym* map = XGetKeyboardMapping(dpy, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    if (!map) return 0;
    KeyCode found = 0;
    for (int column = 0; column < std::min(perCode, 2) && !found; ++column) {
        for (int code = minCode; code <= maxCode; ++code) {
            if (map[(code - minCode) * perCode + column] == sym) {
                found = KeyCode(code);
                break;
            }
        }
    }
    XFree(map);
    return found;
}
} // namespace

unsigned XTestShortcutSender::keycodeFor(QChar character)
{
    if (!m_display) return 0;
    // Lowercased so that 'V' and 'v' find the same unshifted key. Latin-1 characters are their own
    // keysym, and others use the Unicode keysym form, so U+0439 becomes 0x01000439.
    const char32_t c = character.toLower().unicode();
    const KeySym sym = c < 0x100 ? KeySym(c) : KeySym(0x01000000 | c);
    return findKeycode(m_display.get(), sym);
}

void XTestShortcutSender::releaseHeldModifiers()
{
    static const KeySym others[] = {XK_Shift_L, XK_Shift_R, XK_Alt_L,   XK_Alt_R,           XK_Meta_L,
                                    XK_Meta_R,  XK_Super_L, XK_Super_R, XK_ISO_Level3_Shift, XK_Mode_switch};
    char keys[32] = {};
    XQueryKeymap(m_display.get(), keys);
    for (KeySym sym : others) {
        const KeyCode code = findKeycode(m_display.get(), sym);
        // XQueryKeymap fills one bit per keycode, so keycode 50 is bit 2 of byte 6; each held
        // modifier gets a fake release.
        if (code && (keys[code / 8] & (1 << (code % 8)))) XTestFakeKeyEvent(m_display.get(), code, False, CurrentTime);
    }
}

bool XTestShortcutSender::postShortcutKey(QChar character, bool down)
{
    QMutexLocker lock(&m_mutex);
    if (!m_display) return false;
    Display* dpy = m_display.get();
    unsigned key = keycodeFor(character);
    if (key == 0) {
        tlog(QStringLiteral("[UTILITY] No key types '%1' in the current layout").arg(character));
        return false;
    }
    const KeyCode control = findKeycode(dpy, XK_Control_L);
    if (control == 0) return false;
    if (down) {
        releaseHeldModifiers();
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        // The flag records whether this sender pressed Control itself, so the key-up never
        // releases a Control the user is holding.
        m_pressedControl = !(keys[control / 8] & (1 << (control % 8)));
        if (m_pressedControl) XTestFakeKeyEvent(dpy, control, True, CurrentTime);
        XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    } else {
        XTestFakeKeyEvent(dpy, key, False, CurrentTime);
        if (m_pressedControl) XTestFakeKeyEvent(dpy, control, False, CurrentTime);
        m_pressedControl = false;
    }
    // Flushes the fake events and waits until the server has handled them.
    XSync(dpy, False);
    return true;
}

} // namespace tarrow
