#include "ui/auth/AuthPageModel.h"

#include "platform/foundation/Clock.h"

namespace tarrow {

void AuthPageModel::setCoordinator(AuthVisualCoordinator* coordinator)
{
    if (m_coordinator || !coordinator) return;
    m_coordinator = coordinator;
    // One message at a time under the form: a provider's notice replaces the stale error line.
    connect(coordinator, &AuthVisualCoordinator::providerNoticeChanged, this, [this] {
        if (!m_coordinator->providerNotice().isEmpty()) setError(std::nullopt);
    });
    initialize();
    Q_EMIT coordinatorChanged();
}

void AuthPageModel::scheduleFirstFocus()
{
    if (!m_coordinator) return;
    m_coordinator->clock().singleShot(firstFocusDelayMs(), this, [this] {
        const QString field = firstFocusField();
        if (!field.isEmpty()) Q_EMIT focusRequested(field);
    });
}

void AuthPageModel::setLoading(bool loading)
{
    if (m_isLoading == loading) return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void AuthPageModel::setError(std::optional<QString> message)
{
    if (m_errorMessage == message) return;
    m_errorMessage = std::move(message);
    // ...and a new error the stale notice.
    if (hasErrorMessage() && m_coordinator) m_coordinator->clearProviderNotice();
    Q_EMIT errorMessageChanged();
}

AuthServices& AuthPageModel::services() const
{
    return m_coordinator->services();
}

} // namespace tarrow
