/*
 * Owns the process's URL handler and feeds it links. applicationURLHandler builds the handler
 * once, parented to the application, with callbacks from the shared session. They check for a
 * pending OAuth, finish OAuth sign-in through AuthHelpers and show toasts. connectLinkHandling
 * routes hand-off links to the handler, raises windows on activation requests and handles the
 * start links. On Linux it also registers the scheme handler on a pool thread.
 */
#include "app/LinkWiring.h"

#include "account/AuthHelpers.h"
#include "account/SessionManager.h"
#include "app/SharedInstances.h"
#include "app/links/LinkHandOff.h"
#include "app/links/URLHandler.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Platform.h"
#include "platform/system/linux/XdgAutostartLoginItem.h"
#include "platform/system/linux/XdgSchemeHandler.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThreadPool>
#include <QWindow>

namespace tarrow {

URLHandler& applicationURLHandler()
{
    // Built on the first call, whether that comes from connectLinkHandling or the sign-in wiring;
    // the shared session must be available by then.
    static URLHandler* handler = [] {
        SessionManager& session = shared<SessionManager>();
        auto pending = [&session] { return session.backend().hasPendingOAuth(); };
        auto complete = [&session](URLHandler::LoginCallback callback) -> QCoro::Task<> {
            // The callback's code, referral code and state are moved into the sign-in call, whose
            // task is returned as is.
            return AuthHelpers::completeOAuthSignIn(session, std::move(callback.code),
                                                    std::move(callback.referralCode),
                                                    std::move(callback.state));
        };
        auto toast = [&session](const ToastRequest& request) { session.showToast(request); };
        return new URLHandler(pending, complete, toast, qApp);
    }();
    return *handler;
}

void connectLinkHandling(LinkHandOff& handOff, const QStringList& startLinks)
{
    URLHandler& handler = applicationURLHandler();
    // The handler is the connection's context object, so the connection ends if the handler is
    // destroyed.
    QObject::connect(&handOff, &LinkHandOff::linkReceived, &handler,
                     [&handler](const QString& link) { handler.handleURL(QUrl(link)); });
    QObject::connect(&handOff, &LinkHandOff::activationRequested, qApp, [] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // Hidden windows and windows with a transient parent are skipped; each remaining
            // top-level window is raised and asked for focus.
            if (!window->isVisible() || window->transientParent()) continue;
            window->raise();
            window->requestActivate();
        }
    });
    // Start links are handled synchronously, after the connections above exist.
    for (const QString& link : startLinks)
        handler.handleURL(QUrl(link));

    if (platformKind() != PlatformKind::Linux) return;
    // xdg-mime may take a while; keep it off the main thread.
    const QString executable = QCoreApplication::applicationFilePath();
    QThreadPool::globalInstance()->start([executable] {
        XdgSchemeHandler(XdgSchemeHandler::defaultApplicationsDirectory(),
                         XdgAutostartLoginItem::defaultApplicationId(), executable, QStringLiteral("tarrow"))
            .install();
    });
}

} // namespace tarrow
