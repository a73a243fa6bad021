#include "pipeline/notch/NotchViewModel.h"

#include "desktop/hotkeys/KeyMonitor.h"
#include "pipeline/TranscriptionPipeline.h"
#include "pipeline/notch/LogoFetcher.h"
#include "pipeline/notch/RecordingControls.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "platform/screen/ScreenService.h"

namespace tarrow {

NotchViewModel::NotchViewModel(Dependencies deps, QObject* parent)
    : QObject(parent), m_keyMonitor(deps.keyMonitor), m_pipeline(deps.pipeline), m_recording(deps.recording),
      m_screens(deps.screens), m_workspace(deps.workspace), m_audioLevels(kLevelCount, 0.1)
{
    // Each handler holds the view model weakly: once it is gone they do nothing.
    QPointer<NotchViewModel> self(this);
    m_keyMonitor.onFunctionKeyPress = [self] {
        if (self) self->handlePress();
    };
    m_keyMonitor.onFunctionKeyRelease = [self] {
        if (self) self->handleRelease();
    };
    m_keyMonitor.onCancel = [self] {
        if (self) self->handleCancel();
    };

    m_status = m_pipeline.status();
    connect(&m_pipeline, &TranscriptionPipeline::statusChanged, this, [this] {
        m_status = m_pipeline.status();
        Q_EMIT statusChanged();
    });
    connect(&m_pipeline, &TranscriptionPipeline::modeChanged, this, &NotchViewModel::modeChanged);
    connect(&m_screens, &ScreenService::screensChanged, this, &NotchViewModel::mainScreenWidthChanged);
}

NotchViewModel::Mode NotchViewModel::modeValue() const
{
    return Mode(int(m_pipeline.mode()));
}

double NotchViewModel::mainScreenWidth() const
{
    const auto screen = m_screens.mainScreen();
    return screen ? double(screen->geometry.width()) : kFallbackScreenWidth;
}

void NotchViewModel::handlePress()
{
    m_recording.startRecording();
    // The start changes the status only from its own queued tasks, so a press from rest still
    // reads idle or completed here and shows recording at once.
    const auto kind = m_pipeline.status().kind();
    if (kind == TranscriptionStatus::Kind::idle || kind == TranscriptionStatus::Kind::completed) {
        tlog(QStringLiteral("Recording started"));
        m_pipeline.setStatus(TranscriptionStatus::recording());
    }
}

void NotchViewModel::handleRelease()
{
    // Returns to the key monitor at once; the stop and the status check run a turn later, one
    // after the other, on the main thread where the status is written.
    QPointer<NotchViewModel> self(this);
    runOnMain(
        [self] {
            if (!self) return;
            self->m_recording.stopRecording();
            if (self->m_pipeline.status().kind() == TranscriptionStatus::Kind::recording) {
                tlog(QStringLiteral("Recording ended"));
                tlog(QString(47, QLatin1Char('=')));
            }
        },
        this);
}

void NotchViewModel::handleCancel()
{
    QPointer<NotchViewModel> self(this);
    runOnMain(
        [self] {
            if (!self) return;
            [[maybe_unused]] auto cancel = [](RecordingControls& recording) -> QCoro::Task<> {
                try {
                    co_await recording.cancelRecording(true);
                } catch (const std::exception& e) {
                    tlog(QStringLiteral("Cancelling the recording failed: ") + QString::fromUtf8(e.what()));
                }
            }(self->m_recording);
        },
        this);
}

void NotchViewModel::setAudioLevelSource(AudioLevelSource* source)
{
    if (m_levelConnection) disconnect(m_levelConnection);
    m_levelSource = source;
    if (!source) return;
    m_levelConnection =
        connect(source, &AudioLevelSource::audioLevelsChanged, this, &NotchViewModel::readAudioLevels);
    readAudioLevels();
}

void NotchViewModel::readAudioLevels()
{
    if (!m_levelSource) return;
    QList<qreal> levels;
    for (float level : m_levelSource->audioLevels())
        levels.append(level);
    if (levels == m_audioLevels) return;
    m_audioLevels = levels;
    Q_EMIT audioLevelsChanged();
}

void NotchViewModel::refreshAppLogo()
{
    m_appLogo = LogoFetcher::frontmostAppLogo(m_workspace);
    Q_EMIT appLogoChanged();
}

} // namespace tarrow
