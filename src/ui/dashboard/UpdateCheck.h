#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

// What the dashboard asks of the application's updater: whether a check may start now, and a forced
// check (the sidebar's update button). The application shell implements it.
class UpdateCheck : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Implemented by the application")
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    using QObject::QObject;

    virtual bool canCheckForUpdates() const = 0;
    // Forgets the last check, restarts the cycle and checks soon after.
    Q_INVOKABLE virtual void forceCheckForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged();
};

} // namespace tarrow
