#pragma once

#include "account/ToastFunction.h"
#include "audio/recording/LiveTranscriber.h"
#include "pipeline/AIPipeline.h"
#include "pipeline/ASR.h"
#include "pipeline/CommandProcessor.h"
#include "pipeline/DefaultProcessor.h"
#include "pipeline/MiddlewareClient.h"
#include "pipeline/TranscriptionProcessor.h"
#include "pipeline/WhisperStreamer.h"
#include "platform/backend/BackendConfig.h"

#include <memory>

namespace tarrow {

class Analytics;
class Clock;
class DictionaryTerms;
class ErrorLogger;
class SessionManager;
class UserPreferences;

// The dictation's recognition and processing services, wired once from the service configuration:
// the upload recogniser behind the transcription front, the default (styling) processor, the
// command assistant, and a maker of streaming recognisers. The dictation controller takes them
// from here. Whether the services are the embedded backend is the configuration's `offline`, which
// only the component that started that backend sets; each service that bounds or judges an
// answer differently there is told at its making.
class PipelineServices
{
public:
    struct Dependencies
    {
        BackendConfig config;
        UserPreferences& preferences;
        SessionManager& session;
        DictionaryTerms& terms;
        ErrorLogger& errorLogger;
        Analytics& analytics;
        Clock& clock;
        ToastFunction toast;
        DefaultProcessor::CursorAction cursorAction = {};
    };

    explicit PipelineServices(Dependencies deps);

    ASR& asr() { return m_asr; }
    AIPipeline& aiPipeline() { return m_aiPipeline; }
    TranscriptionProcessor& transcriptionProcessor() { return m_transcriptionProcessor; }
    DefaultProcessor& defaultProcessor() { return *m_defaultProcessor; }
    CommandProcessor& commandProcessor() { return *m_commandProcessor; }
    // A new streaming recogniser for one recording (fast transcription on).
    std::unique_ptr<WhisperStreamer> makeStreamer(QObject* parent = nullptr) const;
    // The capture front end's live recogniser for one recording: a streamer when fast
    // transcription is on, else null.
    std::shared_ptr<LiveTranscriber> makeLiveTranscriber() const;

private:
    Dependencies m_deps;
    BackendKind m_backend;
    ASR m_asr;
    AIPipeline m_aiPipeline;
    TranscriptionProcessor m_transcriptionProcessor;
    std::unique_ptr<DefaultProcessor> m_defaultProcessor;
    std::unique_ptr<CommandProcessor> m_commandProcessor;
};

} // namespace tarrow
