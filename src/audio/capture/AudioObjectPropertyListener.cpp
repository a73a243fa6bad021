/*
 * Registers a callback for one property of one audio object, sends each backend notification on to
 * the main thread, and removes the registration when the listener is destroyed.
 */
#include "audio/capture/AudioObjectPropertyListener.h"

#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"

namespace tarrow {

std::unique_ptr<AudioObjectPropertyListener>
AudioObjectPropertyListener::create(AudioHardware& hardware, AudioObjectID object, AudioProperty property,
                                    std::function<void()> callback)
{
    std::unique_ptr<AudioObjectPropertyListener> listener(
        new AudioObjectPropertyListener(hardware, object, property));
    auto shared = std::make_shared<std::function<void()>>(std::move(callback));
    listener->m_token = hardware.addPropertyListener(object, property, [shared] {
        // Queued, never run on the backend's thread; the callback stays alive until it has run.
        runOnMain([shared] { (*shared)(); });
    });
    // A zero token is the refusal; returning nullptr destroys the listener, whose destructor still
    // passes token 0 to removePropertyListener.
    if (!listener->m_token) return nullptr;
    return listener;
}

AudioObjectPropertyListener::~AudioObjectPropertyListener()
{
    const AudioStatus status = m_hardware.removePropertyListener(m_token);
    tlog(QStringLiteral("AudioObjectRemovePropertyListener %1").arg(status));
}

} // namespace tarrow
