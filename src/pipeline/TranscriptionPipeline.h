#pragma once

#include "pipeline/TranscriptionStatus.h"

#include <QObject>
#include <functional>

namespace tarrow {

// The controller's published state: where the dictation stands and the mode it runs in, plus the
// end step of every dictation. Written on the main thread only; observers hear every assignment,
// also of the same value. The dictation controller (start, stop, cancel, processing) builds on it.
class TranscriptionPipeline : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int statusKind READ statusKind NOTIFY statusChanged)
    Q_PROPERTY(int modeValue READ modeValue NOTIFY modeChanged)

public:
    struct Hooks
    {
        std::function<void()> hideNotch;       // queued to the main thread by finishDictation
        std::function<void()> recordDictation; // counts one finished dictation
    };

    explicit TranscriptionPipeline(Hooks hooks = {}, QObject* parent = nullptr);

    const TranscriptionStatus& status() const { return m_status; }
    void setStatus(TranscriptionStatus status);
    TranscriptionMode mode() const { return m_mode; }
    void setMode(TranscriptionMode mode);

    // Queues the end of a dictation: completed, normal mode, the notch hidden, one dictation counted.
    void finishDictation();

    int statusKind() const { return int(m_status.kind()); }
    int modeValue() const { return int(m_mode); }

Q_SIGNALS:
    void statusChanged();
    void modeChanged();

private:
    Hooks m_hooks;
    TranscriptionStatus m_status = TranscriptionStatus::idle();
    TranscriptionMode m_mode = TranscriptionMode::normal;
};

} // namespace tarrow
