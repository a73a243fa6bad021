#pragma once

#include <functional>
#include <mutex>

namespace tarrow {

class NotchController;

// The recording notch's controller, made by the first read, and the two entry points through which
// the pipeline shows and hides it. Its creator says how the controller is made.
class GlobalShowToast
{
public:
    using Factory = std::function<NotchController*()>;
    explicit GlobalShowToast(Factory factory);
    GlobalShowToast(const GlobalShowToast&) = delete;
    GlobalShowToast& operator=(const GlobalShowToast&) = delete;

    // Made exactly once, by the first read (thread-safe); null with an empty factory. Read it
    // first on the main thread: the controller lives there.
    NotchController* notchController();

    // From any thread: hop to the main thread, then show on the screen under the pointer until
    // hidden, or hide. A null controller, or one whose notch is not made yet, does nothing.
    static void showNotchUnderMouse(NotchController* controller);
    static void hideNotch(NotchController* controller);

private:
    Factory m_factory;
    std::mutex m_mutex;
    NotchController* m_controller = nullptr;
};

} // namespace tarrow
