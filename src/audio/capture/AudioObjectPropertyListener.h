#pragma once

#include "platform/audio/AudioHardware.h"

#include <functional>
#include <memory>

namespace tarrow {

// A registration for one property of one audio object. The callback runs on the main thread
// (the backend's notification only queues it there); destroying the listener removes the
// registration.
class AudioObjectPropertyListener
{
public:
    // nullptr when the backend refuses the registration.
    static std::unique_ptr<AudioObjectPropertyListener> create(AudioHardware& hardware, AudioObjectID object,
                                                               AudioProperty property,
                                                               std::function<void()> callback);
    ~AudioObjectPropertyListener();
    AudioObjectPropertyListener(const AudioObjectPropertyListener&) = delete;
    AudioObjectPropertyListener& operator=(const AudioObjectPropertyListener&) = delete;

    AudioObjectID objectId() const { return m_objectId; }
    AudioProperty property() const { return m_property; }

private:
    AudioObjectPropertyListener(AudioHardware& hardware, AudioObjectID object, AudioProperty property)
        : m_hardware(hardware), m_objectId(object), m_property(property)
    {
    }

    AudioHardware& m_hardware;
    AudioObjectID m_objectId;
    AudioProperty m_property;
    AudioListenerToken m_token = 0;
};

} // namespace tarrow
