/*
 * Blocking D-Bus helpers for AT-SPI objects. call sends one method to an object's bus name and
 * path, and yields the reply arguments, or nothing on an error reply or timeout. The property,
 * children and state reads are built on call; processOf asks the bus daemon directly. Each helper
 * holds the calling thread for up to kCallTimeoutMs.
 */
#include "platform/accessibility/linux/AtspiCalls.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

namespace tarrow::atspi {

std::optional<QList<QVariant>> call(const QDBusConnection& bus, const AtspiRef& ref, const QString& iface,
                                    const QString& method, const QList<QVariant>& args)
{
    auto msg = QDBusMessage::createMethodCall(ref.service, ref.path.path(), iface, method);
    msg.setArguments(args);
    const QDBusMessage reply = bus.call(msg, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply.arguments();
}

std::optional<QVariant> property(const QDBusConnection& bus, const AtspiRef& ref, const QString& iface,
                                 const QString& name)
{
    auto out = call(bus, ref, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {iface, name});
    if (!out || out->isEmpty()) return std::nullopt;
    // Properties.Get answers with one variant, which is unwrapped so callers get the inner value.
    return out->first().value<QDBusVariant>().variant();
}

QList<AtspiRef> children(const QDBusConnection& bus, const AtspiRef& ref)
{
    auto out = call(bus, ref, kAccessible, QStringLiteral("GetChildren"));
    QList<AtspiRef> list;
    if (!out || out->isEmpty()) return list;
    const auto arg = out->first().value<QDBusArgument>();
    // GetChildren answers with an array of (bus name, object path) structures, read in order into
    // refs.
    arg.beginArray();
    while (!arg.atEnd()) {
        AtspiRef child;
        arg.beginStructure();
        arg >> child.service >> child.path;
        arg.endStructure();
        list.append(child);
    }
    arg.endArray();
    return list;
}

std::optional<quint64> states(const QDBusConnection& bus, const AtspiRef& ref)
{
    auto out = call(bus, ref, kAccessible, QStringLiteral("GetState"));
    if (!out || out->isEmpty()) return std::nullopt;
    const auto words = qdbus_cast<QList<uint>>(out->first().value<QDBusArgument>());
    // The state set arrives as two 32-bit words, low word first: {0x2, 0x1} gives 0x100000002. A
    // reply with fewer than two words counts as no answer.
    if (words.size() < 2) return std::nullopt;
    return quint64(words[0]) | (quint64(words[1]) << 32);
}

bool hasState(quint64 set, int state)
{
    // state is a bit index into the 64-bit set, as the AT-SPI state constants number it.
    return set & (quint64(1) << state);
}

std::optional<qint32> processOf(const QDBusConnection& bus, const QString& service)
{
    // The message bus daemon is asked on this same connection, so service must be a name on the
    // accessibility bus.
    auto msg = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    msg << service;
    const QDBusMessage reply = bus.call(msg, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return qint32(reply.arguments().first().toUInt());
}

} // namespace tarrow::atspi
