/*
 * Reads the lid state on every query with one blocking D-Bus Properties.Get call. It uses the
 * system bus, or a named connection when an address was given. Every failure returns false, so an
 * unknown state reads as an open lid.
 */
#include "platform/system/linux/LogindLidSensor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace tarrow {

LogindLidSensor::LogindLidSensor(QString busAddress, int timeoutMs)
    : m_busAddress(std::move(busAddress)), m_timeoutMs(timeoutMs)
{
}

bool LogindLidSensor::isLidClosed()
{
    // The connection name includes the address, so each call with the same address reuses one
    // named connection instead of adding another.
    QDBusConnection bus =
        m_busAddress.isEmpty()
            ? QDBusConnection::systemBus()
            : QDBusConnection::connectToBus(m_busAddress, QStringLiteral("tarrow-lid:") + m_busAddress);
    if (!bus.isConnected()) return false;
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("LidClosed");
    // Blocks the calling thread for up to m_timeoutMs, which defaults to 300 ms.
    const QDBusMessage reply = bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    // The type must be exactly Boolean; a string such as "true" also yields false.
    if (value.metaType().id() != QMetaType::Bool) return false;
    return value.toBool();
}

} // namespace tarrow
