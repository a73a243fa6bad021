#pragma once

namespace tarrow {

// How the program presents itself. Regular: the dashboard window is shown and raised. Accessory:
// no window, the program stays alive with its tray icon.
class ActivationPolicy
{
public:
    enum class Policy { regular, accessory };
    virtual ~ActivationPolicy() = default;
    virtual void setPolicy(Policy policy) = 0;
    virtual Policy policy() const = 0;
    // Brings the program's window to the front, ignoring other applications.
    virtual void activate() = 0;
};

} // namespace tarrow
