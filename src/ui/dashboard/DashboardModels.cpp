/*
 * Builds each dashboard view model on demand from one Services bundle of references and callables,
 * and routes the help menu's and banner's links to the URL opener. Every create method allocates a
 * new model with no QObject parent and hands it to the QML engine's garbage collector. Repeated
 * calls therefore give separate models that share the same services, which must outlive this
 * factory and every model it made.
 */
#include "ui/dashboard/DashboardModels.h"

#include "account/SessionManager.h"
#include "overlay/AlertController.h"
#include "overlay/SafeLinks.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/workspace/UrlOpener.h"
#include "preferences/ConfigManager.h"
#include "ui/dashboard/ChangelogViewModel.h"
#include "ui/dashboard/DashboardViewModel.h"
#include "ui/dashboard/HomeViewModel.h"
#include "ui/dashboard/OverlayQueue.h"
#include "ui/dashboard/SidebarViewModel.h"
#include "ui/dictionary/GlossaryViewModel.h"

#include <QQmlEngine>
#include <QSysInfo>

namespace tarrow {

namespace {

template <typename T> T* owned(T* object)
{
    // With no parent, JavaScript ownership lets the engine delete the object once no QML reference
    // to it remains.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    return object;
}

} // namespace

DashboardModels::DashboardModels(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

AlertController* DashboardModels::alerts() const
{
    // A pointer to the shared alert controller held in the services, serving the CONSTANT
    // property.
    return &m_services.alerts;
}

DashboardViewModel* DashboardModels::createDashboardViewModel()
{
    return owned(new DashboardViewModel(m_services.session));
}

OverlayQueue* DashboardModels::createOverlayQueue()
{
    return owned(new OverlayQueue(m_services.alerts, m_services.notifications, m_services.clock,
                                  m_services.changelog, m_services.personalization));
}

SidebarViewModel* DashboardModels::createSidebarViewModel(UpdateCheck* updater)
{
    // updater is passed through as is, null included.
    return owned(new SidebarViewModel(updater, m_services.preferences, m_services.session,
                                      m_services.analytics, m_services.urls));
}

HomeViewModel* DashboardModels::createHomeViewModel()
{
    return owned(new HomeViewModel(m_services.session, m_services.checklist, m_services.preferences,
                                   m_services.notifications, m_services.clock, m_services.urls));
}

TranscriptsViewModel* DashboardModels::createTranscriptsViewModel()
{
    return owned(new TranscriptsViewModel({m_services.transcripts, m_services.pasteboard, m_services.session,
                                           m_services.clock, m_services.retranscriber, m_services.toast,
                                           m_services.errorLog}));
}

BugReportViewModel* DashboardModels::createBugReportViewModel()
{
    // An empty configured OS version falls back to the running system's pretty product name.
    const QString os = m_services.osVersion.isEmpty() ? QSysInfo::prettyProductName() : m_services.osVersion;
    return owned(new BugReportViewModel(m_services.session, m_services.edgeFunction, os));
}

ChangelogViewModel* DashboardModels::createChangelogViewModel()
{
    const QString version = m_services.session.appVersion();
    // "Unknown" becomes empty, so the changelog model marks nothing and shows no version line.
    return owned(new ChangelogViewModel(m_services.changelog, m_services.alerts,
                                        version == QStringLiteral("Unknown") ? QString() : version));
}

GlossaryViewModel* DashboardModels::createGlossaryViewModel()
{
    return owned(new GlossaryViewModel(m_services.glossary, m_services.clock, m_services.toast));
}

bool DashboardModels::openLink(const QString& url)
{
    // Strict parsing rejects malformed text rather than repairing it; anything isOpenableLink
    // refuses returns false without opening.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!isOpenableLink(parsed)) return false;
    return m_services.urls.open(parsed);
}

bool DashboardModels::openHelpItem(const QString& title)
{
    const ProductAddresses& site = ProductAddresses::current();
    // Titles must match exactly and case-sensitively; any other title opens nothing and returns
    // false.
    if (title == QStringLiteral("Help Center"))
        return m_services.urls.open(site.page(QStringLiteral("/help")));
    if (title == QStringLiteral("Release Notes"))
        return m_services.urls.open(site.page(QStringLiteral("/changelog")));
    if (title == QStringLiteral("Join Our Slack!"))
        return m_services.urls.open(site.page(QStringLiteral("/community")));
    return false;
}

bool DashboardModels::productHunt() const
{
    return m_services.config.productHunt();
}

} // namespace tarrow
