#pragma once

#include "account/ToastFunction.h"
#include "app/shell/Updater.h"
#include "ui/dashboard/UpdateCheck.h"

#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>

#include <functional>

namespace tarrow {

class Clock;
class ClockTimer;
class UserDefaults;

// The updater on a system without self-update: a check reads the published versions and says in a
// toast whether a newer one exists; installing it is left to the system's packages. Automatic
// checks run once a day on the Clock.
class VersionCheckUpdater final : public Updater
{
    Q_OBJECT

public:
    static constexpr qint64 cycleMs = 24LL * 60 * 60 * 1000;

    struct Result
    {
        bool hasNewerVersion = false;
        QString latestVersion; // empty when unknown
    };
    // Runs the version query; throws when it could not be made.
    using Check = std::function<QCoro::Task<Result>()>;

    VersionCheckUpdater(Check check, ToastFunction toast, UserDefaults& defaults, Clock& clock,
                        QObject* parent = nullptr);

    bool canCheckForUpdates() const override { return m_canCheck; }
    void checkForUpdates() override;
    void resetUpdateCycle() override;

private:
    QCoro::Task<> run(bool userVisible);
    void setCanCheck(bool value);

    Check m_check;
    ToastFunction m_toast;
    UserDefaults& m_defaults;
    Clock& m_clock;
    QPointer<ClockTimer> m_cycle;
    bool m_canCheck = true;
};

// The updater of the process and its forced check (the dashboard's update banner): the object the
// dashboard is given.
class UpdaterService : public UpdateCheck
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")

public:
    UpdaterService(Updater& updater, UserDefaults& defaults, Clock& clock, QObject* parent = nullptr);
    Updater& updater() { return m_updater; }
    bool canCheckForUpdates() const override { return m_updater.canCheckForUpdates(); }
    // Forgets the last check, restarts the cycle and checks 0.1 s later.
    void forceCheckForUpdates() override;

private:
    Updater& m_updater;
    UserDefaults& m_defaults;
    Clock& m_clock;
};

} // namespace tarrow
