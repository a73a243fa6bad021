/*
 * Keeps property listeners under tokens and calls the ones matching an object and property. Tokens
 * start at 1 and only grow, so 0 is free to mean refusal.
 */
#pragma once

#include "platform/audio/AudioTypes.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace tarrow {

// The listener bookkeeping every backend shares. fire() calls the matching callbacks outside the
// lock, so a callback may add or remove listeners.
class PropertyListenerRegistry
{
public:
    AudioListenerToken add(AudioObjectID object, AudioProperty property, std::function<void()> callback)
    {
        std::lock_guard lock(m_mutex);
        const AudioListenerToken token = m_next++;
        m_listeners[token] = Listener{object, property, std::move(callback)};
        return token;
    }
    bool remove(AudioListenerToken token)
    {
        std::lock_guard lock(m_mutex);
        // False for a token that is unknown or already removed.
        return m_listeners.erase(token) > 0;
    }
    void fire(AudioObjectID object, AudioProperty property)
    {
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard lock(m_mutex);
            // The map is ordered by token, so callbacks run in registration order. A listener
            // removed during fire() may still be called in that round, because its callback was
            // already copied.
            for (auto& [token, l] : m_listeners)
                if (l.object == object && l.property == property) callbacks.push_back(l.callback);
        }
        for (auto& callback : callbacks)
            callback();
    }

private:
    struct Listener
    {
        AudioObjectID object;
        AudioProperty property;
        std::function<void()> callback;
    };
    std::mutex m_mutex;
    std::map<AudioListenerToken, Listener> m_listeners;
    AudioListenerToken m_next = 1;
};

} // namespace tarrow
