#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tarrow {

class ApplicationLauncher;

// One application the tutorial suggests for a first dictation.
struct NotchTutorialAppInfo
{
    QString name;
    QString iconName;
    QString bundleIdentifier;
    std::optional<QString> fallbackURL;

    // The installed application, else a valid http(s) fallback address, else nothing (one log line).
    void open(ApplicationLauncher& launcher) const;
};

struct FirstTask
{
    QString title;
    QList<NotchTutorialAppInfo> apps;
};

// The task matching a use-case answer exactly (case and spaces count); any other answer gets the
// default row with Notes.
FirstTask firstTask(const QString& selectedUseCase);

} // namespace tarrow
