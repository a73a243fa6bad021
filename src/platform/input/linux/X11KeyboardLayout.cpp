#include "platform/input/linux/X11KeyboardLayout.h"

#include "platform/input/KeyCodes.h"
#include "platform/input/linux/X11KeyTable.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <bit>

namespace tarrow {

namespace {

// The modifier flags of a set of X modifiers; nothing for modifiers a keystroke should not need.
std::optional<quint64> flagsForXModifiers(unsigned mods)
{
    if (mods & (LockMask | Mod2Mask | Mod3Mask)) return std::nullopt;
    quint64 flags = 0;
    if (mods & ShiftMask) flags |= ModifierFlag::Shift;
    if (mods & ControlMask) flags |= ModifierFlag::Control;
    if (mods & (Mod1Mask | Mod5Mask)) flags |= ModifierFlag::Option;
    if (mods & Mod4Mask) flags |= ModifierFlag::Command;
    return flags;
}

// The fewest modifiers that select `level` in a key type.
std::optional<quint64> flagsForLevel(const XkbKeyTypeRec* type, int level)
{
    if (level == 0) return 0;
    std::optional<quint64> best;
    for (int i = 0; i < type->map_count; ++i) {
        const XkbKTMapEntryRec& entry = type->map[i];
        if (!entry.active || entry.level != level) continue;
        const auto flags = flagsForXModifiers(entry.mods.mask);
        if (flags && (!best || std::popcount(*flags) < std::popcount(*best))) best = flags;
    }
    return best;
}

QStringList rulesNames(Display* dpy, Atom atom)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QStringList names;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, 1024, False, XA_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        // rules, model, layouts, variants, options: NUL-separated
        names = QString::fromLatin1(reinterpret_cast<const char*>(data), int(count)).split(QChar(0));
        XFree(data);
    }
    return names;
}

} // namespace

void X11KeyboardLayout::XkbFree::operator()(_XkbDesc* desc) const
{
    XkbFreeKeyboard(desc, 0, True);
}

X11KeyboardLayout::X11KeyboardLayout(QByteArray displayName, QObject* parent)
    : KeyboardLayout(parent), m_display(displayName)
{
    if (!m_display) return;
    Display* dpy = m_display.get();
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(dpy, &opcode, &m_xkbEventBase, &error, &major, &minor)) {
        m_display = X11Display();
        return;
    }
    m_rulesAtom = XInternAtom(dpy, "_XKB_RULES_NAMES", False);
    const unsigned keymapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbNamesNotifyMask;
    XkbSelectEvents(dpy, XkbUseCoreKbd, keymapEvents, keymapEvents);
    XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask, XkbGroupStateMask);
    // setxkbmap writes the rules names after the new keymap: the id changes only then.
    XSelectInput(dpy, DefaultRootWindow(dpy), PropertyChangeMask);
    reloadKeymap();
    m_notifier = std::make_unique<QSocketNotifier>(m_display.fd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    readEvents();
}

X11KeyboardLayout::~X11KeyboardLayout() = default;

void X11KeyboardLayout::reloadKeymap()
{
    Display* dpy = m_display.get();
    m_xkb.reset(XkbGetMap(dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
    if (m_xkb) XkbGetNames(dpy, XkbGroupNamesMask, m_xkb.get());
}

void X11KeyboardLayout::readEvents()
{
    Display* dpy = m_display.get();
    bool changed = false, keymapChanged = false;
    while (XPending(dpy)) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type == PropertyNotify) {
            changed = changed || event.xproperty.atom == m_rulesAtom;
        } else if (event.type == m_xkbEventBase) {
            const auto& any = reinterpret_cast<const XkbAnyEvent&>(event);
            changed = true;
            keymapChanged = keymapChanged || any.xkb_type != XkbStateNotify;
        }
    }
    if (keymapChanged) reloadKeymap();
    if (changed) Q_EMIT layoutChanged();
}

int X11KeyboardLayout::currentGroup() const
{
    XkbStateRec state{};
    const bool ok = XkbGetState(m_display.get(), XkbUseCoreKbd, &state) == Success;
    // A round trip may pull events into Xlib's queue without waking the socket notifier.
    if (XEventsQueued(m_display.get(), QueuedAlready) > 0)
        QMetaObject::invokeMethod(
            const_cast<X11KeyboardLayout*>(this),
            [this] { const_cast<X11KeyboardLayout*>(this)->readEvents(); }, Qt::QueuedConnection);
    return ok ? state.group : 0;
}

std::optional<KeyboardInputSource> X11KeyboardLayout::currentSource() const
{
    if (!m_display || !m_xkb) return std::nullopt;
    Display* dpy = m_display.get();
    const int group = currentGroup();
    KeyboardInputSource source;
    const QStringList names = rulesNames(dpy, m_rulesAtom);
    if (names.size() >= 4) {
        const QStringList layouts = names[2].split(QLatin1Char(','));
        const QStringList variants = names[3].split(QLatin1Char(','));
        if (group < layouts.size()) source.id = layouts[group];
        if (group < variants.size() && !variants[group].isEmpty()) source.id += u'(' + variants[group] + u')';
    }
    if (m_xkb->names && group < XkbNumKbdGroups && m_xkb->names->groups[group]) {
        if (char* name = XGetAtomName(dpy, m_xkb->names->groups[group])) {
            source.localizedName = QString::fromUtf8(name);
            XFree(name);
        }
    }
    return source;
}

std::optional<KeyStroke> X11KeyboardLayout::keyStroke(const QString& character) const
{
    const QList<uint> ucs = character.toUcs4();
    if (!m_xkb || ucs.size() != 1) return std::nullopt;
    const uint cp = ucs.first();
    const KeySym unicodeSym = 0x01000000 | cp;
    const KeySym legacySym =
        (cp >= 0x20 && cp <= 0x7e) || (cp >= 0xa0 && cp <= 0xff) ? KeySym(cp) : unicodeSym;
    const int group = currentGroup();
    XkbDescRec* xkb = m_xkb.get();

    std::optional<KeyStroke> best;
    for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
        const int groups = XkbKeyNumGroups(xkb, kc);
        if (groups == 0) continue;
        const int g = group < groups ? group : group % groups;
        const int width = XkbKeyGroupWidth(xkb, kc, g);
        for (int level = 0; level < width; ++level) {
            const KeySym sym = XkbKeySymEntry(xkb, kc, level, g);
            if (sym != legacySym && sym != unicodeSym) continue;
            const auto flags = flagsForLevel(XkbKeyKeyType(xkb, kc, g), level);
            const auto key = X11KeyTable::virtualKey(unsigned(kc));
            if (!flags || !key) continue;
            if (!best || std::popcount(*flags) < std::popcount(best->flags)) best = KeyStroke{*key, *flags};
        }
    }
    return best;
}

} // namespace tarrow
