/*
 * Rewrites an application's name and identifier when its name equals a table entry's WM_CLASS
 * exactly; other applications, and those without a name, are left untouched.
 */
#include "platform/workspace/linux/X11AppNames.h"

namespace tarrow {

void applyKnownApplicationNames(RunningApplication& app)
{
    struct Known
    {
        const char* wmClass;
        const char* name;
        const char* id;
    };
    static const Known known[] = {
        {"Google-chrome", "Google Chrome", "com.google.Chrome"},
    };
    if (!app.localizedName) return;
    // The first matching entry wins.
    for (const Known& entry : known) {
        if (*app.localizedName != QLatin1String(entry.wmClass)) continue;
        app.localizedName = QString::fromLatin1(entry.name);
        app.bundleIdentifier = QString::fromLatin1(entry.id);
        return;
    }
}

} // namespace tarrow
