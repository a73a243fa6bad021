#pragma once

#include "platform/backend/AuthSession.h"
#include "platform/backend/internal/HttpCall.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <exception>
#include <optional>

namespace tarrow::backend {

// Announces the end of the refresh in flight, so concurrent callers share its outcome.
class RefreshGate : public QObject
{
    Q_OBJECT
public:
    bool running = false;
    std::optional<AuthSession> result;
    std::exception_ptr error;

Q_SIGNALS:
    void finished();
};

struct PendingOAuth
{
    QString verifier;
    QString state;
};

} // namespace tarrow::backend
