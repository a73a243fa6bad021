#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

// A fraction of a full circle that its owner updates and a progress icon shows live.
class NotchProgress : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)

public:
    using QObject::QObject;
    double value() const { return m_value; }
    void setValue(double value)
    {
        if (value == m_value) return;
        m_value = value;
        Q_EMIT valueChanged();
    }

Q_SIGNALS:
    void valueChanged();

private:
    double m_value = 0;
};

} // namespace tarrow
