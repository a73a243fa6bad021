#include "app/OfflineBackendWiring.h"

#include "account/SessionManager.h"
#include "app/SharedInstances.h"
#include "app/shell/EmbeddedStandin.h"
#include "platform/backend/BackendClient.h"

#include <QCoroTask>

namespace tarrow {

namespace {
// The backend keeps its sessions in memory, so a restarted one may not know the kept session.
// One refresh tells: a refused one forgets it and brings the sign-in page back, rather than every
// dictation failing on a token nobody accepts. A lost answer keeps the session.
QCoro::Task<> checkSessionAfterRestart()
{
    if (!sharedBackendClient().currentSession()) co_return;
    try {
        co_await sharedBackendClient().refreshSession();
    } catch (...) {
    }
}
} // namespace

void connectOfflineBackend(EmbeddedStandin& standin)
{
    QObject::connect(&standin, &EmbeddedStandin::restarted, &standin,
                     [] { [[maybe_unused]] auto check = checkSessionAfterRestart(); });
    QObject::connect(&standin, &EmbeddedStandin::unavailable, &standin, [] {
        shared<SessionManager>().showToast(
            {QStringLiteral("Offline backend stopped"),
             QStringLiteral("Tarrow could not restart its local backend. Quit Tarrow and open it again."),
             ToastKind::error, 5.0});
    });
}

} // namespace tarrow
