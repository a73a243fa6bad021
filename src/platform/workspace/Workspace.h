#pragma once

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace tarrow {

// A running application as the workspace reports it.
struct RunningApplication
{
    qint32 pid = 0;
    std::optional<QString> localizedName;
    std::optional<QString> bundleIdentifier;
    QImage icon;
    // Title of its focused window when the workspace knows it.
    std::optional<QString> windowTitle;
};

// The desktop's applications: which one is in front, which run, and launch and wake events.
class Workspace : public QObject
{
    Q_OBJECT
public:
    // User-info key of didLaunchApplication holding the launched RunningApplication.
    static inline const QString applicationKey = QStringLiteral("application");

    using QObject::QObject;

    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    virtual QList<RunningApplication> runningApplications() = 0;
    // The user's session is locked (the lock screen is up). Cheap: a cached state.
    virtual bool isSessionLocked() const { return false; }

Q_SIGNALS:
    // userInfo[applicationKey] holds the launched application.
    void didLaunchApplication(const QVariantMap& userInfo);
    // The machine woke from sleep.
    void didWake();
};

} // namespace tarrow

Q_DECLARE_METATYPE(tarrow::RunningApplication)
