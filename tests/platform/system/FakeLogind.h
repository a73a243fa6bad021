#pragma once

#include <QObject>
#include <QString>

namespace tarrow::test {

// Stand-ins for logind's manager object: a Boolean lid, a lid of the wrong type, and no lid at all.
class FakeLogindBool : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(bool LidClosed READ lidClosed)
public:
    explicit FakeLogindBool(bool closed) : m_closed(closed) {}
    bool lidClosed() const { return m_closed; }

private:
    bool m_closed;
};

class FakeLogindText : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(QString LidClosed READ lidClosed)
public:
    QString lidClosed() const { return QStringLiteral("yes"); }
};

class FakeLogindWithoutLid : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(bool Docked READ docked)
public:
    bool docked() const { return false; }
};

} // namespace tarrow::test
