/*
 * Builds every recognition and processing service once, from a single Dependencies bundle. The
 * backend kind comes from config.offline and is passed to each service that needs it. Members are
 * initialised in declaration order: m_deps, then m_backend, then m_asr, then the pipeline that
 * wraps m_asr, then the transcription processor. The styling and command processors are built
 * afterwards, in the constructor body.
 */
#include "pipeline/PipelineServices.h"

#include "account/SessionManager.h"
#include "pipeline/DictionaryTerms.h"
#include "pipeline/WhisperLiveTranscriber.h"
#include "platform/foundation/Clock.h"
#include "platform/telemetry/Analytics.h"
#include "preferences/UserPreferences.h"

namespace tarrow {

// The initialisers read m_deps and m_backend, so both fields must stay declared before m_asr. The
// language lambda holds a pointer into m_deps, so each request reads the current language
// preferences rather than those at construction.
PipelineServices::PipelineServices(Dependencies deps)
    : m_deps(std::move(deps)), m_backend(m_deps.config.offline ? BackendKind::embedded : BackendKind::hosted),
      m_asr(
          m_deps.config.speechPredictUrl, m_deps.config.speechApiKey,
          [prefs = &m_deps.preferences] { return prefs->languageParameters(); }, m_backend),
      m_aiPipeline(m_asr), m_transcriptionProcessor(m_aiPipeline, m_backend)
{
    const MiddlewareEndpoints endpoints{m_deps.config.middlewareBaseUrl, m_deps.config.webApiBaseUrl};
    SessionManager* session = &m_deps.session;
    Analytics* analytics = &m_deps.analytics;
    // The styler copies the endpoints but recomputes the URL on every call, so a change to the
    // analytics feature flag takes effect at the next stylize.
    DefaultProcessor::Styler styler = [session, analytics, endpoints](QString text, bool isEmail,
                                                                      CancelToken cancel) {
        return OpenpipeLatencyStyler::stylize(
            *session, OpenpipeLatencyStyler::endpoint(endpoints, *analytics, isEmail), text, cancel);
    };
    m_defaultProcessor =
        std::make_unique<DefaultProcessor>(m_deps.preferences, m_deps.terms, m_deps.session,
                                           m_deps.errorLogger, m_deps.clock, styler, m_deps.cursorAction);
    // Unlike the styler, the command assistant gets one fixed "/llm/autopilot" URL on the
    // middleware base, whatever the flag says.
    m_commandProcessor = std::make_unique<CommandProcessor>(
        m_deps.preferences, m_deps.session, m_deps.clock,
        appendPath(m_deps.config.middlewareBaseUrl, QStringLiteral("/llm/autopilot")), m_deps.toast,
        m_backend);
}

std::unique_ptr<WhisperStreamer> PipelineServices::makeStreamer(QObject* parent) const
{
    UserPreferences* prefs = &m_deps.preferences;
    return std::make_unique<WhisperStreamer>(
        m_deps.config.speechStreamUrl, m_deps.config.speechApiKey,
        [prefs] { return prefs->languageParameters(); }, m_deps.clock, m_backend, parent);
}

// The preference is read at each call, so toggling fast transcription affects the next recording.
std::shared_ptr<LiveTranscriber> PipelineServices::makeLiveTranscriber() const
{
    if (!m_deps.preferences.preferences().fastTranscriptionEnabled) return nullptr;
    // The streamer is made without a parent; the shared pointer alone owns it.
    return std::make_shared<WhisperLiveTranscriber>(makeStreamer());
}

} // namespace tarrow
