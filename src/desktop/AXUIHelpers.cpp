/*
 * Reads accessibility attributes of UI elements through the guard's worker threads. The safeGet
 * methods first probe the element with isValidElement and then read the attribute, both under one
 * shared deadline, and keep the value only when it has the expected type. directAttribute,
 * focusedElement and stringForRange read without a deadline. Every failure, whether an invalid
 * element, an error code, a timeout, a skipped call or a value of the wrong type, gives none.
 */
#include "desktop/AXUIHelpers.h"

#include "platform/foundation/Logger.h"

namespace tarrow {

const QStringList& AXUIHelpers::textRoles()
{
    // textElementRole accepts only these roles as text input.
    static const QStringList roles{QStringLiteral("AXTextField"),   QStringLiteral("AXTextArea"),
                                   QStringLiteral("AXWebArea"),     QStringLiteral("AXComboBox"),
                                   QStringLiteral("AXSearchField"), QStringLiteral("AXSecureTextField")};
    return roles;
}

AXUIHelpers::AXUIHelpers(Accessibility& accessibility, AXGuard& guard) : m_ax(accessibility), m_guard(guard)
{
}

bool AXUIHelpers::isValidElement(const AXValue& reference)
{
    const auto* element = std::get_if<AXElement>(&reference);
    const auto* opaque = std::get_if<AXOpaque>(&reference);
    // The 1 is never tested: the sentinel check below runs only when the value holds one of the
    // two alternatives.
    const quintptr address = element ? element->reference() : opaque ? opaque->address : 1;
    if ((element || opaque) && isSentinelReference(address)) {
        tlog(QStringLiteral("⚠️ Element failed CF object validation"));
        return false;
    }
    // Only an AXElement gets past this check, so an opaque value is always rejected here if not
    // already above.
    if (!element || element->isNull()) {
        tlog(QStringLiteral("⚠️ Element failed CFGetTypeID check"));
        return false;
    }
    // Reading the role serves as a liveness probe: an error or a missing value rejects the
    // element.
    const AXResult role = element->node()->attribute(QStringLiteral("AXRole"));
    if (role.error != AXError::success || !role.hasValue()) {
        tlog(QStringLiteral("⚠️ Element failed accessibility check: ") +
             QString::number(int(role.error)));
        return false;
    }
    if (const auto* o = std::get_if<AXOpaque>(&role.value); o && isSentinelReference(o->address)) {
        tlog(QStringLiteral("⚠️ Element role value is corrupted"));
        return false;
    }
    return true;
}

std::optional<AXValue> AXUIHelpers::readLogged(const AXElement& element, const QString& attribute)
{
    const AXResult result = element.node()->attribute(attribute);
    // A success without a value falls through to the default branch and is logged with its error
    // code.
    if (result.error == AXError::success && result.hasValue()) return result.value;
    switch (result.error) {
    case AXError::failure:
        tlog(QStringLiteral("⚠️ AX operation failed with generic failure"));
        break;
    case AXError::invalidUIElement:
        tlog(QStringLiteral("⚠️ Element became invalid during accessibility call"));
        break;
    default:
        tlog(QStringLiteral("⚠️ AX operation failed with result: ") + QString::number(int(result.error)));
    }
    return std::nullopt;
}

QCoro::Task<std::optional<AXValue>> AXUIHelpers::safeGetAttribute(AXElement element, QString attribute)
{
    const qint64 started = m_guard.clock().elapsedMs();
    // The probe has the default 500 ms deadline; it gives none on timeout or when too many earlier
    // calls still hang.
    auto probe = m_guard.withTimeout<bool>([element] { return isValidElement(element); });
    const auto valid = co_await std::move(probe);
    // A probe that gave none and one that answered false are both skipped.
    if (!valid || !*valid) {
        tlog(QStringLiteral("⚠️ Skipping getAttribute - element is invalid"));
        co_return std::nullopt;
    }
    // The probe and the read share one budget, so the caller never waits much more than 0.5 s.
    const qint64 left = AXGuard::kTimeoutMs - (m_guard.clock().elapsedMs() - started);
    // If the probe took 180 ms, left is 320 ms; if it took 520 ms, left is -20, which withTimeout
    // raises to 0, so the read gets a zero deadline.
    auto read =
        m_guard.withTimeout<AXValue>([element, attribute] { return readLogged(element, attribute); }, left);
    co_return co_await std::move(read);
}

QCoro::Task<std::optional<QString>> AXUIHelpers::safeGetString(AXElement element, QString attribute)
{
    auto read = safeGetAttribute(element, attribute);
    const auto value = co_await std::move(read);
    // A value of any other type also gives none.
    if (const auto* s = value ? std::get_if<QString>(&*value) : nullptr) co_return *s;
    co_return std::nullopt;
}

QCoro::Task<std::optional<AXElement>> AXUIHelpers::safeGetElement(AXElement element, QString attribute)
{
    auto read = safeGetAttribute(element, attribute);
    const auto value = co_await std::move(read);
    // A null element is treated as no element.
    if (const auto* e = value ? std::get_if<AXElement>(&*value) : nullptr; e && !e->isNull()) co_return *e;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<AXElement>>> AXUIHelpers::safeGetElements(AXElement element,
                                                                          QString attribute)
{
    auto read = safeGetAttribute(element, attribute);
    const auto value = co_await std::move(read);
    if (const auto* list = value ? std::get_if<QList<AXElement>>(&*value) : nullptr) co_return *list;
    co_return std::nullopt;
}

QCoro::Task<AXResult> AXUIHelpers::directAttribute(AXElement element, QString attribute)
{
    // A null element is answered at once, without starting a worker.
    if (element.isNull()) co_return AXResult{AXError::invalidUIElement, {}};
    auto read =
        m_guard.direct<AXResult>([element, attribute] { return element.node()->attribute(attribute); });
    co_return co_await std::move(read);
}

QCoro::Task<std::optional<AXElement>> AXUIHelpers::focusedElement()
{
    // A direct read with no deadline: the caller waits as long as the focused application takes to
    // answer.
    auto read = directAttribute(m_ax.systemWide(), QStringLiteral("AXFocusedUIElement"));
    const AXResult result = co_await std::move(read);
    const auto* e = std::get_if<AXElement>(&result.value);
    if (result.error != AXError::success || !e || e->isNull()) co_return std::nullopt;
    co_return *e;
}

QCoro::Task<std::optional<QString>> AXUIHelpers::textElementRole(AXElement element)
{
    auto read = safeGetString(element, QStringLiteral("AXRole"));
    const auto role = co_await std::move(read);
    // A role outside textRoles gives none, as does a failed read.
    if (role && textRoles().contains(*role)) co_return role;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AXUIHelpers::elementValue(AXElement element)
{
    auto read = safeGetAttribute(element, QStringLiteral("AXValue"));
    const auto value = co_await std::move(read);
    if (!value) co_return std::nullopt;
    // Unlike safeGetString, any value that was read is accepted and passed to describeAXValue for
    // its text.
    co_return describeAXValue(*value);
}

QCoro::Task<std::optional<QString>> AXUIHelpers::stringForRange(AXElement element, qint64 location,
                                                                qint64 length)
{
    if (element.isNull()) co_return std::nullopt;
    // Location and length are passed on unchecked; the element's answer decides whether the range
    // is valid.
    const AXRange range{location, length};
    auto read = m_guard.direct<AXResult>([element, range] {
        return element.node()->parameterizedAttribute(QStringLiteral("AXStringForRange"), range);
    });
    const AXResult result = co_await std::move(read);
    // The string is kept only when the read also reported success.
    if (const auto* s = std::get_if<QString>(&result.value); s && result.error == AXError::success)
        co_return *s;
    co_return std::nullopt;
}

} // namespace tarrow
