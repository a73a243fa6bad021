#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tarrow {

// A worker thread that runs tasks one at a time, in the order they were queued.
// The destructor runs what is queued, then joins.
class SerialQueue
{
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> task);
    // Runs task on the queue after everything queued before it and waits for it.
    void sync(const std::function<void()>& task);

    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }
    const std::string& label() const { return m_label; }

private:
    void run();

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tarrow
