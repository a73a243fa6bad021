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
    // The store reports its own failures.
    virtual void deleteTranscript(const QString& id) = 0;
};

} // namespace tarrow
