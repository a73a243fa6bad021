#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace tarrow {

// The application that had the keyboard focus when a dictation started, and how its text is
// written: as e-mail, work messaging or personal messaging (asked in that order).
struct AppInfo
{
    QString appName;
    qint32 pid = 0;
    std::optional<QImage> appLogo;
    std::optional<QString> bundleId;
    std::optional<QString> windowTitle;
    // Extra context from the per-application explorers; only a text at "url" counts for the tests.
    QVariantMap additionalInfo;

    bool isEmailApp() const;
    bool isWorkMessagingApp() const;
    bool isPersonalMessagingApp() const;
};

} // namespace tarrow
