#pragma once

#include <QString>

namespace tarrow {

// The application's own entry among the programs the desktop starts when the user logs in.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    // Both return an empty text on success, else the error. Repeating either is allowed:
    // registering again rewrites the entry, unregistering an absent entry succeeds.
    virtual QString registerItem() = 0;
    virtual QString unregisterItem() = 0;
    // Registered and not switched off by the desktop's own settings.
    virtual bool isEnabled() const = 0;
    // Registered, then switched off in the desktop's own start-up settings: the user's answer.
    virtual bool isSwitchedOff() const = 0;
};

} // namespace tarrow
