#pragma once

#include "platform/accessibility/linux/AtspiAccessibility.h"

#include <QDBusObjectPath>

namespace tarrow {

// One accessible object: (bus name, object path) on the accessibility bus.
struct AtspiRef
{
    QString service;
    QDBusObjectPath path;
};

class AtspiObjectNode final : public AXNode
{
public:
    AtspiObjectNode(AtspiAccessibility* owner, AtspiRef ref) : m_owner(owner), m_ref(std::move(ref)) {}

    AXResult attribute(const QString& name) override;
    AXResult parameterizedAttribute(const QString& name, const AXValue& parameter) override;
    AXError setAttribute(const QString& name, const AXValue& value) override;
    AXError attributeNames(QStringList& names) override;
    QString identity() const override;
    std::optional<qint32> pid() override;
    AXError performAction(const QString& action) override;

    const AtspiRef& ref() const { return m_ref; }

private:
    // Geometry, expanded state, identifier, rows (AtspiNodeExtras.cpp).
    AXResult extraAttribute(const QString& name);
    AXError setExtraAttribute(const QString& name, const AXValue& value);
    AXResult role();
    std::optional<QString> text(int start, int end);
    std::optional<AXRange> selection();

    AtspiAccessibility* m_owner;
    AtspiRef m_ref;
};

// A node that answers plain attribute reads only: no parameterized reads, no writes.
class AtspiPlainNode : public AXNode
{
public:
    explicit AtspiPlainNode(AtspiAccessibility* owner) : m_owner(owner) {}
    AXResult parameterizedAttribute(const QString&, const AXValue&) override
    {
        return {AXError::attributeUnsupported, {}};
    }
    AXError setAttribute(const QString&, const AXValue&) override { return AXError::attributeUnsupported; }

protected:
    AtspiAccessibility* m_owner;
};

// The system-wide element: its focused element is looked up in the frontmost application.
class AtspiSystemNode final : public AtspiPlainNode
{
public:
    using AtspiPlainNode::AtspiPlainNode;
    AXResult attribute(const QString& name) override;
    AXError attributeNames(QStringList& names) override;
};

// An application by process id: its focused window (from the window manager) and the switches.
class AtspiApplicationNode final : public AtspiPlainNode
{
public:
    AtspiApplicationNode(AtspiAccessibility* owner, qint32 pid) : AtspiPlainNode(owner), m_pid(pid) {}
    AXResult attribute(const QString& name) override;
    AXError setAttribute(const QString& name, const AXValue& value) override;
    AXError attributeNames(QStringList& names) override;
    QString identity() const override { return QStringLiteral("app:%1").arg(m_pid); }
    std::optional<qint32> pid() override { return m_pid; }

private:
    // "AXWindows" and "AXMainWindow" (AtspiNodeExtras.cpp).
    AXResult windowsAttribute(const QString& name);
    qint32 m_pid;
};

// A top-level X11 window: its role and title.
class X11WindowNode final : public AtspiPlainNode
{
public:
    X11WindowNode(AtspiAccessibility* owner, unsigned long window) : AtspiPlainNode(owner), m_window(window)
    {
    }
    AXResult attribute(const QString& name) override;
    AXError attributeNames(QStringList& names) override;
    QString identity() const override { return QStringLiteral("x11:%1").arg(m_window); }
    std::optional<qint32> pid() override;

private:
    // Children and geometry from the application's accessible frame (AtspiNodeExtras.cpp).
    AXResult frameAttribute(const QString& name);
    unsigned long m_window;
};

// What a toolkit's text offsets count, by the name its application reports.
AXTextOffsets::Unit atspiTextOffsetUnit(const QString& toolkitName);

// The role name of an AT-SPI role the main mapping leaves out ("AXUnknown" when none).
QString atspiExtraRole(uint role);

// The focused object of the application with this pid; none when it cannot be found.
std::optional<AtspiRef> atspiFocusedObject(const QDBusConnection& bus, qint32 pid);

} // namespace tarrow
