#pragma once

#include <functional>

namespace tarrow {

class NotchController;

// The application-wide recording notch and the two entry points through which the pipeline shows
// and hides it.
class GlobalShowToast
{
public:
    GlobalShowToast() = delete;

    using Factory = std::function<NotchController*()>;
    // The composition root says how the controller is made (before anyone reads it).
    static void setNotchControllerFactory(Factory factory);
    // Made exactly once, by the first read (thread-safe); null when no factory was set. Read it
    // first on the main thread: the controller lives there.
    static NotchController* notchController();

    // From any thread: hop to the main thread, then show on the screen under the pointer until
    // hidden, or hide. A null controller, or one whose notch is not made yet, does nothing.
    static void showNotchUnderMouse(NotchController* controller);
    static void hideNotch(NotchController* controller);
};

} // namespace tarrow
