#pragma once

#include "models/TranscriptItem.h"

#include <QString>
#include <vector>

namespace tarrow {

// The saved transcripts as the team clean-up sees them. The app shell connects the real store.
class LocalTranscripts
{
public:
    virtual ~LocalTranscripts() = default;
    virtual std::vector<TranscriptItem> transcripts() const = 0;
    // False while the list is still being read; a clean-up then waits rather than see no transcripts.
    virtual bool isLoaded() const { return true; }
    // The store reports its own failures.
    virtual void deleteTranscript(const QString& id) = 0;
};

} // namespace tarrow
