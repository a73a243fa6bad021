#include "platform/input/linux/X11HeldModifiers.h"

#include "platform/input/linux/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>

namespace tarrow::X11HeldModifiers {

namespace {
bool isDown(const char* keys, unsigned code)
{
    return code < 256 && (keys[code / 8] & (1 << (code % 8)));
}
} // namespace

QList<unsigned> downExcept(Display* display, unsigned keepMasks)
{
    QList<unsigned> out;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return out;
    for (int mod = 0; mod < 8; ++mod) {
        if (mod == LockMapIndex || (keepMasks & (1u << mod))) continue;
        for (int i = 0; i < map->max_keypermod; ++i) {
            const unsigned code = map->modifiermap[mod * map->max_keypermod + i];
            if (code && isDown(keys, code) && !out.contains(code)) out.append(code);
        }
    }
    XFreeModifiermap(map);
    return out;
}

QList<unsigned> stillHeldPhysically(Display* display, const QList<unsigned>& keycodes)
{
    QSet<unsigned> held;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& info = devices[i];
        if (info.use != XISlaveKeyboard || !info.enabled || QByteArray(info.name).contains("XTEST")) continue;
        X11ErrorTrap trap(display);
        XDevice* device = XOpenDevice(display, XID(info.deviceid));
        if (!device || trap.failed()) continue;
        if (XDeviceState* state = XQueryDeviceState(display, device)) {
            auto* cls = state->data;
            for (int c = 0; c < state->num_classes; ++c) {
                if (cls->c_class == KeyClass) {
                    const auto* keyState = reinterpret_cast<const XKeyState*>(cls);
                    for (unsigned code : keycodes)
                        if (isDown(keyState->keys, code)) held.insert(code);
                }
                cls = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(cls) + cls->length);
            }
            XFreeDeviceState(state);
        }
        XCloseDevice(display, device);
    }
    XIFreeDeviceInfo(devices);
    QList<unsigned> out;
    for (unsigned code : keycodes)
        if (held.contains(code)) out.append(code);
    return out;
}

} // namespace tarrow::X11HeldModifiers
