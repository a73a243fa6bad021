#pragma once

#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <map>

namespace tarrow {

// Runs coroutine sections one at a time, in the order they asked:
//     co_await m_turns.take();   // resumes once every turn taken before has finished
//     ...
//     m_turns.finish();          // only while the owner is alive
// Each waiter is resumed exactly once, from the event loop (never from inside the section that
// just ended), and never after the owner is gone. A finish signal awaited with qCoro() cannot do
// this: two finishes queued before the loop runs would resume a waiter that has already left.
class TurnQueue
{
public:
    // owner: the object whose sections these are; waiters are dropped with it.
    explicit TurnQueue(QObject* owner) : m_owner(owner) {}
    TurnQueue(const TurnQueue&) = delete;
    TurnQueue& operator=(const TurnQueue&) = delete;

    struct Turn
    {
        TurnQueue* queue;
        quint64 number;
        bool await_ready() const noexcept { return queue->m_current == number; }
        void await_suspend(std::coroutine_handle<> waiting) { queue->m_waiters[number] = waiting; }
        void await_resume() const noexcept {}
    };

    // Takes the next turn at once (the order is the order of the calls); await it to wait.
    Turn take() { return Turn{this, m_next++}; }

    // Ends the current turn and wakes the next one, if it is waiting.
    void finish()
    {
        ++m_current;
        auto next = m_waiters.find(m_current);
        if (next == m_waiters.end()) return;
        const std::coroutine_handle<> waiting = next->second;
        m_waiters.erase(next);
        QMetaObject::invokeMethod(
            m_owner, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }

private:
    QObject* m_owner;
    quint64 m_current = 0; // the turn that may run
    quint64 m_next = 0;    // the turn the next caller gets
    std::map<quint64, std::coroutine_handle<>> m_waiters;
};

} // namespace tarrow
