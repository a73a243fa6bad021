#include "platform/accessibility/linux/AtspiAccessibility.h"

#include "platform/accessibility/linux/AtspiNodes.h"
#include "platform/foundation/Logger.h"
#include "platform/workspace/linux/X11Windows.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace tarrow {

namespace {
constexpr int kCallTimeoutMs = 1500;
}

AtspiAccessibility::AtspiAccessibility() = default;
AtspiAccessibility::~AtspiAccessibility() = default;

std::optional<QDBusConnection> AtspiAccessibility::bus()
{
    QMutexLocker lock(&m_mutex);
    if (m_bus && m_bus->isConnected()) return m_bus;
    auto call =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
    if (!address.isValid() || address.value().isEmpty()) return std::nullopt;
    QDBusConnection connection =
        QDBusConnection::connectToBus(address.value(), QStringLiteral("tarrow-a11y"));
    if (!connection.isConnected()) return std::nullopt;
    m_bus = connection;
    return m_bus;
}

X11Windows& AtspiAccessibility::windows()
{
    QMutexLocker lock(&m_mutex);
    if (!m_windows) m_windows = std::make_unique<X11Windows>();
    return *m_windows;
}

bool AtspiAccessibility::enableDesktopAccessibility()
{
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
         << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool AtspiAccessibility::isProcessTrusted(bool prompt)
{
    if (prompt) enableDesktopAccessibility();
    return bus().has_value();
}

AXElement AtspiAccessibility::systemWide()
{
    return AXElement(std::make_shared<AtspiSystemNode>(this));
}

AXElement AtspiAccessibility::application(qint32 pid)
{
    return AXElement(std::make_shared<AtspiApplicationNode>(this, pid));
}

} // namespace tarrow
