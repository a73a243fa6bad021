#pragma once

#include "platform/backend/AuthSession.h"
#include "platform/backend/internal/HttpCall.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <exception>
#include <memory>
#include <optional>

namespace tarrow::backend {

// The outcome of one refresh, shared by everyone who waited for it.
struct RefreshOutcome
{
    std::optional<AuthSession> result;
    std::exception_ptr error;
};

// Announces the end of the refresh in flight, so concurrent callers share its outcome. Waiters
// resume through the event loop, after a next refresh may have begun: each holds its own outcome.
class RefreshGate : public QObject
{
    Q_OBJECT
public:
    std::shared_ptr<RefreshOutcome> running;

Q_SIGNALS:
    void finished();
};

struct PendingOAuth
{
    QString verifier;
    QString state;
};

} // namespace tarrow::backend
