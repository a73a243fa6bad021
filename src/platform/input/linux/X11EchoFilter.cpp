#include "platform/input/linux/X11EchoFilter.h"

#include <algorithm>

namespace tarrow {

namespace {
constexpr auto kEchoLifetime = std::chrono::seconds(3);
}

bool X11EchoFilter::Queue::consume(unsigned x11Keycode, bool down)
{
    std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    while (!m_entries.empty() && m_entries.front().expires < now)
        m_entries.pop_front();
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.keycode == x11Keycode && e.down == down; });
    if (it == m_entries.end()) return false;
    m_entries.erase(it);
    return true;
}

std::shared_ptr<X11EchoFilter::Queue> X11EchoFilter::subscribe()
{
    auto queue = std::make_shared<Queue>();
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queues, [](const std::weak_ptr<Queue>& q) { return q.expired(); });
    m_queues.push_back(queue);
    return queue;
}

void X11EchoFilter::expect(unsigned x11Keycode, bool down)
{
    const auto expires = std::chrono::steady_clock::now() + kEchoLifetime;
    std::lock_guard lock(m_mutex);
    for (const auto& weak : m_queues) {
        if (auto queue = weak.lock()) {
            std::lock_guard queueLock(queue->m_mutex);
            queue->m_entries.push_back({x11Keycode, down, expires});
        }
    }
}

} // namespace tarrow
