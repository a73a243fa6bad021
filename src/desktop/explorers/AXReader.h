#pragma once

#include "desktop/explorers/AXGuardPool.h"
#include "platform/accessibility/AXTypes.h"

#include <atomic>
#include <memory>
#include <optional>

namespace tarrow {

// Blocking element reads for a worker thread. A failed read, or a value of another type, counts as
// absent. Once the stop flag is set every further read fails at once, so a stale walk ends at its
// next read. Guarded reads run on the given pool, shared by the readers of one creator.
class AXReader
{
public:
    using StopFlag = std::shared_ptr<const std::atomic_bool>;
    static constexpr qint64 kGuardTimeoutMs = 500;

    explicit AXReader(std::shared_ptr<AXGuardPool> guards, StopFlag stop = {})
        : m_guards(std::move(guards)), m_stop(std::move(stop))
    {
    }

    bool stopped() const { return m_stop && m_stop->load(); }

    AXResult read(const AXElement& element, const QString& attribute) const;
    std::optional<QString> string(const AXElement& element, const QString& attribute) const;
    std::optional<AXElement> element(const AXElement& element, const QString& attribute) const;
    std::optional<QList<AXElement>> elements(const AXElement& element, const QString& attribute) const;
    std::optional<bool> flag(const AXElement& element, const QString& attribute) const;
    std::optional<AXPoint> point(const AXElement& element, const QString& attribute) const;
    std::optional<AXSize> size(const AXElement& element, const QString& attribute) const;
    // "AXChildren", empty when unreadable.
    QList<AXElement> children(const AXElement& element) const;
    std::optional<qint32> pid(const AXElement& element) const;
    AXError perform(const AXElement& element, const QString& action) const;
    AXError write(const AXElement& element, const QString& attribute, const AXValue& value) const;

    // The guarded read in blocking form: the validity probe, then the read, on a worker of their
    // own; none after 0.5 s (the late answer is dropped). While too many abandoned reads still hang,
    // further guarded reads give none at once.
    std::optional<AXValue> guarded(const AXElement& element, const QString& attribute,
                                   qint64 timeoutMs = kGuardTimeoutMs) const;
    std::optional<QString> guardedString(const AXElement& element, const QString& attribute) const;
    std::optional<AXElement> guardedElement(const AXElement& element, const QString& attribute) const;
    std::optional<QList<AXElement>> guardedElements(const AXElement& element, const QString& attribute) const;

private:
    std::shared_ptr<AXGuardPool> m_guards;
    StopFlag m_stop;
};

} // namespace tarrow
