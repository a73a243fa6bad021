#pragma once

#include "platform/accessibility/linux/AtspiNodes.h"

#include <QDBusConnection>
#include <QList>
#include <QVariant>

#include <optional>

// Plain AT-SPI calls shared by the node implementations; every call is bounded by one timeout.
namespace tarrow::atspi {

inline constexpr int kCallTimeoutMs = 1500;
inline const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
inline const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

std::optional<QList<QVariant>> call(const QDBusConnection& bus, const AtspiRef& ref, const QString& iface,
                                    const QString& method, const QList<QVariant>& args = {});
std::optional<QVariant> property(const QDBusConnection& bus, const AtspiRef& ref, const QString& iface,
                                 const QString& name);
QList<AtspiRef> children(const QDBusConnection& bus, const AtspiRef& ref);
// The 64-bit state set of an object.
std::optional<quint64> states(const QDBusConnection& bus, const AtspiRef& ref);
bool hasState(quint64 set, int state);
// The process behind a bus name.
std::optional<qint32> processOf(const QDBusConnection& bus, const QString& service);

} // namespace tarrow::atspi
