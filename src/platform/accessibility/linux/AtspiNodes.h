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

    const AtspiRef& ref() const { return m_ref; }

private:
    AXResult role();
    std::optional<QString> text(int start, int end);
    std::optional<AXRange> selection();

    AtspiAccessibility* m_owner;
    AtspiRef m_ref;
};

// The system-wide element: its focused element is looked up in the frontmost application.
class AtspiSystemNode final : public AXNode
{
public:
    explicit AtspiSystemNode(AtspiAccessibility* owner) : m_owner(owner) {}
    AXResult attribute(const QString& name) override;
    AXResult parameterizedAttribute(const QString&, const AXValue&) override { return {AXError::attributeUnsupported, {}}; }
    AXError setAttribute(const QString&, const AXValue&) override { return AXError::attributeUnsupported; }
    AXError attributeNames(QStringList& names) override;

private:
    AtspiAccessibility* m_owner;
};

// An application by process id: its focused window (from the window manager) and the switches.
class AtspiApplicationNode final : public AXNode
{
public:
    AtspiApplicationNode(AtspiAccessibility* owner, qint32 pid) : m_owner(owner), m_pid(pid) {}
    AXResult attribute(const QString& name) override;
    AXResult parameterizedAttribute(const QString&, const AXValue&) override { return {AXError::attributeUnsupported, {}}; }
    AXError setAttribute(const QString& name, const AXValue& value) override;
    AXError attributeNames(QStringList& names) override;

private:
    AtspiAccessibility* m_owner;
    qint32 m_pid;
};

// A top-level X11 window: its role and title.
class X11WindowNode final : public AXNode
{
public:
    X11WindowNode(AtspiAccessibility* owner, unsigned long window) : m_owner(owner), m_window(window) {}
    AXResult attribute(const QString& name) override;
    AXResult parameterizedAttribute(const QString&, const AXValue&) override { return {AXError::attributeUnsupported, {}}; }
    AXError setAttribute(const QString&, const AXValue&) override { return AXError::attributeUnsupported; }
    AXError attributeNames(QStringList& names) override;

private:
    AtspiAccessibility* m_owner;
    unsigned long m_window;
};

// The focused object of the application with this pid; none when it cannot be found.
std::optional<AtspiRef> atspiFocusedObject(const QDBusConnection& bus, qint32 pid);

} // namespace tarrow
