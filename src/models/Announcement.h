#pragma once

#include <QString>

namespace tarrow {

enum class AnnouncementSeverity { info, warning, error, success };

// A message the backend publishes for every user.
struct Announcement
{
    QString message;
    AnnouncementSeverity severity = AnnouncementSeverity::info;

    bool operator==(const Announcement&) const = default;
};

} // namespace tarrow
