#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace tarrow {

// Our own synthesized keys come back through the XTEST device like any other client's (xdotool,
// remote desktops). The synthesizer announces each key it posts; every tap drops the matching
// echo, so a tap never sees our own keystrokes and still sees everybody else's.
class X11EchoFilter
{
public:
    class Queue
    {
    public:
        // True (and forgotten) when the key event is one we posted in the last few seconds.
        bool consume(unsigned x11Keycode, bool down);

    private:
        friend class X11EchoFilter;
        struct Entry
        {
            unsigned keycode;
            bool down;
            std::chrono::steady_clock::time_point expires;
        };
        std::mutex m_mutex;
        std::deque<Entry> m_entries;
    };

    std::shared_ptr<Queue> subscribe();
    void expect(unsigned x11Keycode, bool down);

private:
    std::mutex m_mutex;
    std::vector<std::weak_ptr<Queue>> m_queues;
};

} // namespace tarrow
