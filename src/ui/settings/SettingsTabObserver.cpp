/*
 * Registers with the shared notification center only while active, and turns each notification
 * whose "object" entry holds a string into openTab. Leaving active removes the registration and
 * zeroes the token.
 */
#include "ui/settings/SettingsTabObserver.h"

#include "platform/foundation/NotificationCenter.h"

#include <QVariantMap>

namespace tarrow {

void SettingsTabObserver::setActive(bool on)
{
    // Setting the current state again does nothing, so at most one registration exists.
    if (on == active()) return;
    NotificationCenter& center = NotificationCenter::shared();
    if (on) {
        m_token = center.addObserver(notificationName, this, [this](const QVariantMap& info) {
            const QVariant object = info.value(QStringLiteral("object"));
            if (object.metaType().id() == QMetaType::QString) Q_EMIT openTab(object.toString());
        });
    } else {
        center.removeObserver(m_token);
        m_token = 0;
    }
    Q_EMIT activeChanged();
}

} // namespace tarrow
