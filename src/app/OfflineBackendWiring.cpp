#include "app/OfflineBackendWiring.h"

#include "account/SessionManager.h"
#include "app/SharedInstances.h"
#include "app/shell/EmbeddedStandin.h"
#include "app/shell/ToastBridge.h"
#include "platform/backend/BackendClient.h"

#include <QCoroTask>

namespace tarrow {

namespace {
// The backend keeps its sessions in its data file, but one that could not use the file starts
// empty and may not know the kept session. One refresh tells: a refused one forgets it and brings
// the sign-in page back, rather than every dictation failing on a token nobody accepts. A lost
// answer keeps the session.
QCoro::Task<> checkSessionAfterRestart()
{
    if (!sharedBackendClient().currentSession()) co_return;
    try {
        co_await sharedBackendClient().refreshSession();
    } catch (...) {
    }
}

void showStorageToast(const EmbeddedStandin& standin)
{
    if (standin.storage() == EmbeddedStandin::Storage::newer)
        showWarningToast(
            {QStringLiteral("Offline data left untouched"),
             QStringLiteral("Your offline data was saved by a newer version of Tarrow. This version keeps "
                            "nothing until you update."),
             ToastKind::error, 8.0});
    else if (standin.storage() == EmbeddedStandin::Storage::replacedCorrupt)
        showWarningToast(
            {QStringLiteral("Offline data could not be read"),
             QStringLiteral("Tarrow kept the damaged file beside a new one and started afresh: ") +
                 standin.storageFile(),
             ToastKind::error, 8.0});
    else if (standin.storage() == EmbeddedStandin::Storage::unusable)
        showWarningToast(
            {QStringLiteral("Offline data cannot be saved"),
             QStringLiteral("Tarrow cannot open or write its offline data file, so it keeps nothing until "
                            "this is fixed: ") +
                 standin.storageFile(),
             ToastKind::error, 8.0});
}

void showSetAsideToast(const EmbeddedStandin& standin)
{
    if (standin.setAsideRows() <= 0) return;
    showWarningToast({QStringLiteral("Some offline data could not be read"),
                      setAsideDescription(standin.setAsideRows(), standin.setAsideFrom()), ToastKind::error,
                      8.0});
}
} // namespace

QString setAsideDescription(int rows, const QMap<QString, int>& from)
{
    QString text = rows == 1
                       ? QStringLiteral("Tarrow set aside 1 damaged entry of its offline data and kept it "
                                        "in the data file.")
                       : QStringLiteral("Tarrow set aside %1 damaged entries of its offline data and kept "
                                        "them in the data file.")
                             .arg(rows);
    // A user's own row goes with everything kept in it; the backend made a new, empty one.
    if (from.value(QStringLiteral("users")) > 0)
        return text + QStringLiteral(" Your profile, its word count and dictionary were reset.");
    return text + QStringLiteral(" Everything else is as before.");
}

void connectOfflineBackend(EmbeddedStandin& standin)
{
    // Found at start, before the window is up: these wait for it, and a later toast (an announcement
    // right after sign-in) does not cut them short.
    if (!standin.isRunning() && !standin.error().isEmpty())
        showWarningToast({QStringLiteral("Offline backend unavailable"),
                          QStringLiteral("Tarrow could not start its local backend: ") + standin.error(),
                          ToastKind::error, 8.0});
    showStorageToast(standin);
    showSetAsideToast(standin);
    QObject::connect(&standin, &EmbeddedStandin::storageTrouble, &standin,
                     [&standin] { showStorageToast(standin); });
    QObject::connect(&standin, &EmbeddedStandin::rowsSetAside, &standin,
                     [&standin] { showSetAsideToast(standin); });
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
