#pragma once

#include "desktop/AXGuard.h"
#include "platform/accessibility/Accessibility.h"

#include <QCoroTask>
#include <optional>

namespace tarrow {

// The small element operations the desktop layer shares. Reads run off the caller's thread
// (AXGuard); the guarded ones (role, value, selected text) give none after 0.5 s.
class AXUIHelpers
{
public:
    // The roles of elements that hold editable or readable text.
    static const QStringList& textRoles();

    AXUIHelpers(Accessibility& accessibility, AXGuard& guard);

    Accessibility& accessibility() const { return m_ax; }
    AXGuard& guard() const { return m_guard; }

    // Sanity check of a reference before anything acts on it; blocks on the element's role read.
    static bool isValidElement(const AXValue& reference);
    static bool isValidElement(const AXElement& element) { return isValidElement(AXValue(element)); }

    QCoro::Task<std::optional<AXElement>> focusedElement();
    QCoro::Task<std::optional<QString>> textElementRole(AXElement element);
    QCoro::Task<std::optional<QString>> elementValue(AXElement element);
    QCoro::Task<std::optional<QString>> stringForRange(AXElement element, qint64 location, qint64 length);

    // Guarded attribute reads: the validity probe, then the read, within one 0.5 s budget.
    QCoro::Task<std::optional<AXValue>> safeGetAttribute(AXElement element, QString attribute);
    QCoro::Task<std::optional<QString>> safeGetString(AXElement element, QString attribute);
    QCoro::Task<std::optional<AXElement>> safeGetElement(AXElement element, QString attribute);
    QCoro::Task<std::optional<QList<AXElement>>> safeGetElements(AXElement element, QString attribute);

    // A direct read (no deadline), still off the caller's thread.
    QCoro::Task<AXResult> directAttribute(AXElement element, QString attribute);

private:
    static std::optional<AXValue> readLogged(const AXElement& element, const QString& attribute);

    Accessibility& m_ax;
    AXGuard& m_guard;
};

} // namespace tarrow
