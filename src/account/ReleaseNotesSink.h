#pragma once

#include "models/ChangelogEntry.h"

#include <QString>
#include <vector>

namespace tarrow {

// The changelog store as the release-notes fetch sees it. The app shell connects the real store.
class ReleaseNotesSink
{
public:
    virtual ~ReleaseNotesSink() = default;
    // The last release whose notes the user has seen ("0.0.0" for a first-time user).
    virtual QString lastSeenVersion() const = 0;
    // Takes the new releases (newest first) and decides, for the running version, whether the
    // notes are offered.
    virtual void setChangelogEntries(std::vector<ChangelogEntry> entries, const QString& appVersion) = 0;
};

} // namespace tarrow
