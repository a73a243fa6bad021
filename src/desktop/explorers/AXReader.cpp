/*
 * Blocking accessibility reads for a walk on a worker thread. read and the typed accessors go
 * straight to the element's node, and each checks the shared stop flag first. A non-success result
 * or a value of another type becomes nullopt. guarded runs readChecked on a worker of the shared
 * AXGuardPool and waits up to the timeout. A caller that gives up marks its call abandoned and
 * raises the pool's counter, and the worker lowers the counter when it finally finishes. While the
 * counter is at kMaxAbandoned, guarded refuses at once.
 */
#include "desktop/explorers/AXReader.h"

#include "desktop/AXUIHelpers.h"
#include "platform/foundation/Logger.h"

#include <condition_variable>
#include <mutex>

namespace tarrow {

namespace {

// State shared through a shared_ptr by the waiting caller and the worker, so a worker that
// finishes after the caller left still writes to live memory. mutex guards every field.
struct GuardedCall
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    std::optional<AXValue> result;
};

// Absent when there is no value or when the value holds another alternative.
template <typename T> std::optional<T> as(const std::optional<AXValue>& value)
{
    if (!value) return std::nullopt;
    if (const auto* v = std::get_if<T>(&*value)) return *v;
    return std::nullopt;
}

// Runs on the worker: the validity probe, then the read, with a log line chosen by the error kind.
std::optional<AXValue> readChecked(const AXElement& element, const QString& attribute)
{
    if (!AXUIHelpers::isValidElement(element)) {
        tlog(QStringLiteral("⚠️ Skipping getAttribute - element is invalid"));
        return std::nullopt;
    }
    const AXResult result = element.node()->attribute(attribute);
    if (result.error == AXError::success && result.hasValue()) return result.value;
    if (result.error == AXError::failure)
        tlog(QStringLiteral("⚠️ AX operation failed with generic failure"));
    else if (result.error == AXError::invalidUIElement)
        tlog(QStringLiteral("⚠️ Element became invalid during accessibility call"));
    else
        tlog(QStringLiteral("⚠️ AX operation failed with result: %1").arg(int(result.error)));
    return std::nullopt;
}
} // namespace

AXResult AXReader::read(const AXElement& element, const QString& attribute) const
{
    // The stop flag is checked before every read, so a superseded walk fails at its next read
    // instead of finishing.
    if (stopped()) return {AXError::cannotComplete, {}};
    if (element.isNull()) return {AXError::invalidUIElement, {}};
    return element.node()->attribute(attribute);
}

std::optional<QString> AXReader::string(const AXElement& e, const QString& attribute) const
{
    const AXResult r = read(e, attribute);
    if (r.error != AXError::success) return std::nullopt;
    return as<QString>(r.value);
}

std::optional<AXElement> AXReader::element(const AXElement& e, const QString& attribute) const
{
    const AXResult r = read(e, attribute);
    if (r.error != AXError::success) return std::nullopt;
    auto value = as<AXElement>(r.value);
    // A null element is treated as absent, so callers never walk into it.
    if (value && value->isNull()) return std::nullopt;
    return value;
}

std::optional<QList<AXElement>> AXReader::elements(const AXElement& e, const QString& attribute) const
{
    const AXResult r = read(e, attribute);
    if (r.error != AXError::success) return std::nullopt;
    return as<QList<AXElement>>(r.value);
}

std::optional<bool> AXReader::flag(const AXElement& e, const QString& attribute) const
{
    const AXResult r = read(e, attribute);
    if (r.error != AXError::success) return std::nullopt;
    return as<bool>(r.value);
}

std::optional<AXPoint> AXReader::point(const AXElement& e, const QString& attribute) const
{
    const AXResult r = read(e, attribute);
    if (r.error != AXError::success) return std::nullopt;
    return as<AXPoint>(r.value);
}

std::optional<AXSize> AXReader::size(const AXElement& e, const QString& attribute) const
{
    const AXResult r = read(e, attribute);
    if (r.error != AXError::success) return std::nullopt;
    return as<AXSize>(r.value);
}

QList<AXElement> AXReader::children(const AXElement& e) const
{
    return elements(e, QStringLiteral("AXChildren")).value_or(QList<AXElement>{});
}

std::optional<qint32> AXReader::pid(const AXElement& e) const
{
    if (stopped() || e.isNull()) return std::nullopt;
    return e.node()->pid();
}

AXError AXReader::perform(const AXElement& e, const QString& action) const
{
    if (stopped()) return AXError::cannotComplete;
    if (e.isNull()) return AXError::invalidUIElement;
    return e.node()->performAction(action);
}

AXError AXReader::write(const AXElement& e, const QString& attribute, const AXValue& value) const
{
    if (stopped()) return AXError::cannotComplete;
    if (e.isNull()) return AXError::invalidUIElement;
    return e.node()->setAttribute(attribute, value);
}

std::optional<AXValue> AXReader::guarded(const AXElement& e, const QString& attribute, qint64 timeoutMs) const
{
    if (stopped()) return std::nullopt;
    AXGuardPool& guard = *m_guards;
    // Refused before any work is queued while enough earlier reads still hang; the counter falls
    // only as those workers return.
    if (guard.abandoned.load() >= AXGuardPool::kMaxAbandoned) {
        tlog(QStringLiteral("⚠️ AX operation skipped: earlier operations still hang"));
        return std::nullopt;
    }
    auto call = std::make_shared<GuardedCall>();
    // tryStart fails when no pool thread is free (at most kMaxAbandoned + 2), and the read then
    // gives none at once. The pool is captured by reference; its destructor waits for its workers,
    // and the counter is destroyed after it.
    const bool started = guard.pool.tryStart([call, e, attribute, &guard] {
        auto value = readChecked(e, attribute);
        std::lock_guard lock(call->mutex);
        call->result = std::move(value);
        call->finished = true;
        // The worker lowers the counter only for a call the caller gave up on. Both sides change
        // abandoned under the same mutex, so the increment and this decrement cannot miss each
        // other.
        if (call->abandoned) guard.abandoned.fetch_sub(1);
        call->done.notify_all();
    });
    if (!started) return std::nullopt;
    std::unique_lock lock(call->mutex);
    // The predicate covers a worker that finished before the wait began and spurious wake-ups; on
    // timeout the lock is still held while the call is marked abandoned.
    if (!call->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return call->finished; })) {
        call->abandoned = true;
        guard.abandoned.fetch_add(1);
        tlog(QStringLiteral("⚠️ AX operation timed out after 500ms"));
        return std::nullopt;
    }
    // The result is copied while the lock is held.
    return call->result;
}

std::optional<QString> AXReader::guardedString(const AXElement& e, const QString& attribute) const
{
    return as<QString>(guarded(e, attribute));
}

std::optional<AXElement> AXReader::guardedElement(const AXElement& e, const QString& attribute) const
{
    // A null element counts as absent, as in element().
    auto value = as<AXElement>(guarded(e, attribute));
    if (value && value->isNull()) return std::nullopt;
    return value;
}

std::optional<QList<AXElement>> AXReader::guardedElements(const AXElement& e, const QString& attribute) const
{
    return as<QList<AXElement>>(guarded(e, attribute));
}

} // namespace tarrow
