#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Errors.h"

#include <QCoroTask>
#include <QObject>
#include <memory>

namespace tarrow {

// Thrown by a wait that was cancelled.
class CancellationError : public Error
{
public:
    CancellationError() : Error(QStringLiteral("CancellationError()")) {}
};

class CancellationState : public QObject
{
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled) return;
        m_cancelled = true;
        Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// A cancellation handle shared by the one who cancels and the waits that listen. A default token
// is never cancelled. Main-thread only, like the timers it interrupts.
class CancelToken
{
public:
    CancelToken() = default;
    static CancelToken create() { return CancelToken(std::make_shared<CancellationState>()); }

    void cancel() const
    {
        if (m_state) m_state->cancel();
    }
    bool isCancelled() const { return m_state && m_state->isCancelled(); }
    CancellationState* state() const { return m_state.get(); }

private:
    explicit CancelToken(std::shared_ptr<CancellationState> s) : m_state(std::move(s)) {}
    std::shared_ptr<CancellationState> m_state;
};

// Sleeps ms on the clock; throws CancellationError when the token is (or becomes) cancelled.
QCoro::Task<> sleepUnlessCancelled(Clock& clock, qint64 ms, CancelToken token);

} // namespace tarrow
