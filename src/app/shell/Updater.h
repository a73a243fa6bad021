#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace tarrow {

// The program's updater: whether a check can start now (observable), a user-visible check, and
// the schedule of automatic checks, whose last run is kept in the user defaults under
// lastCheckKey. Nothing it learns is ever downloaded and run.
class Updater : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    static inline const QString lastCheckKey = QStringLiteral("updaterLastCheckTime");

    using QObject::QObject;
    virtual bool canCheckForUpdates() const = 0;
    Q_INVOKABLE virtual void checkForUpdates() = 0;
    virtual void resetUpdateCycle() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged();
};

} // namespace tarrow
