/*
 * Hosts one modal alert for the whole application. present replaces the content and marks it
 * shown, and dismiss hides it at once, then clears the content later on the injected Clock. A
 * generation counter ties each delayed clear to the present before it, so a newer present's
 * content survives an older dismiss.
 */
#include "overlay/AlertController.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/InstalledSingleton.h"
#include "platform/foundation/NotificationCenter.h"

#include <QQmlEngine>

namespace tarrow {

AlertController::AlertController(Clock& clock, NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_clock(clock), m_notifications(notifications)
{
}

void AlertController::install(QQmlEngine& engine, AlertController& controller)
{
    installSingleton(engine, controller);
}

AlertController* AlertController::create(QQmlEngine* engine, QJSEngine*)
{
    return installedSingleton<AlertController>(engine, "AlertController");
}

void AlertController::present(QQmlComponent* content)
{
    // Bumped on every present, so a clear still pending from an earlier dismiss sees a different
    // generation and leaves the new content in place.
    ++m_presentGeneration;
    setContent(content);
    if (!m_isPresented) {
        m_isPresented = true;
        Q_EMIT isPresentedChanged();
    }
}

void AlertController::dismiss()
{
    if (m_isPresented) {
        m_isPresented = false;
        Q_EMIT isPresentedChanged();
    }
    const quint64 generation = m_presentGeneration;
    // The notification is posted whether the clear ran or was skipped.
    m_clock.singleShot(clearDelayMs, this, [this, generation] {
        if (generation == m_presentGeneration) setContent(nullptr);
        m_notifications.post(QString::fromLatin1(Notifications::AlertControllerDismissed));
    });
}

void AlertController::setContent(QQmlComponent* content)
{
    // Skipping an unchanged value avoids a redundant contentChanged.
    if (m_content == content) return;
    m_content = content;
    Q_EMIT contentChanged();
}

} // namespace tarrow
