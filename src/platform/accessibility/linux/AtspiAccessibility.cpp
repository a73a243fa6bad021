#include "platform/accessibility/linux/AtspiAccessibility.h"

#include "platform/accessibility/linux/AtspiCalls.h"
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
    m_address = address.value().toLatin1();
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

AXTextOffsets::Unit atspiTextOffsetUnit(const QString& toolkitName)
{
    // Qt's bridge hands over its QString positions (UTF-16) where AT-SPI means code points; GTK and
    // the others count code points.
    return toolkitName.compare(QLatin1String("Qt"), Qt::CaseInsensitive) == 0
               ? AXTextOffsets::Unit::utf16
               : AXTextOffsets::Unit::codePoints;
}

AXTextOffsets::Unit AtspiAccessibility::textOffsetUnit(const QString& service)
{
    {
        QMutexLocker lock(&m_mutex);
        if (auto known = m_offsetUnits.constFind(service); known != m_offsetUnits.cend()) return *known;
    }
    auto connection = bus();
    const auto name = connection ? atspi::property(*connection, {service, QDBusObjectPath(atspi::kRootPath)},
                                                   QStringLiteral("org.a11y.atspi.Application"),
                                                   QStringLiteral("ToolkitName"))
                                 : std::nullopt;
    // Unanswered: the standard count, asked again next time.
    if (!name) return AXTextOffsets::Unit::codePoints;
    const AXTextOffsets::Unit unit = atspiTextOffsetUnit(name->toString());
    QMutexLocker lock(&m_mutex);
    m_offsetUnits.insert(service, unit);
    return unit;
}

bool AtspiAccessibility::isProcessTrusted(bool prompt)
{
    if (prompt) enableDesktopAccessibility();
    const bool trusted = bus().has_value();
    // Granted. Toolkits such as Qt publish their text only while the desktop's accessibility is
    // on, and a fresh session has it off: it is turned on once the grant is seen.
    if (trusted && !m_desktopEnabled.load() && enableDesktopAccessibility()) {
        m_desktopEnabled = true;
        // Qt 5 decides once, at its start, from the screen reader switch or this root window
        // property (which the bus launcher sets only on some sessions), and never looks again:
        // with neither its bridge never connects. Programs started from now on see it.
        QByteArray address;
        {
            QMutexLocker lock(&m_mutex);
            address = m_address;
        }
        if (!address.isEmpty() && !windows().setRootTextIfAbsent("AT_SPI_BUS", address))
            tlog(QStringLiteral("[AX] Could not publish the accessibility bus for Qt 5 programs"));
    }
    return trusted;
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
