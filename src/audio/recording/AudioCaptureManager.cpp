#include "audio/recording/AudioCaptureManager.h"

#include "audio/capture/AudioServerPool.h"
#include "audio/processing/RecordingFileName.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>

namespace tarrow {

AudioCaptureManager::AudioCaptureManager(Dependencies dependencies, Clock& clock, QObject* parent)
    : AudioLevelSource(parent), m_deps(std::move(dependencies)), m_clock(clock), m_audioLevels(8, 0.1f)
{
    QPointer<AudioCaptureManager> self(this);
    auto copyLevels = [self] {
        if (!self) return;
        self->m_audioLevels = self->m_deps.levelMonitor.audioLevels();
        Q_EMIT self->audioLevelsChanged();
    };
    connect(&m_deps.levelMonitor, &AudioLevelMonitor::audioLevelsChanged, this, copyLevels,
            Qt::QueuedConnection);
    runOnMain(copyLevels, this); // the meter's current bars, one turn later
}

// Whether the microphone about to record is the built-in one of a closed laptop. Runs on the
// audio server pool: the names come from the server.
static bool isClosedBuiltIn(AudioHardware& hardware, const IdentifiableAudioDevice& input)
{
    QString name;
    if (input.type() == IdentifiableAudioDevice::DeviceReferenceType::defaultInput) {
        const auto device = hardware.defaultInputDevice();
        const auto deviceName = device ? hardware.deviceName(*device) : std::nullopt;
        if (!deviceName) return false;
        name = *deviceName;
    } else {
        name = input.displayName(hardware);
    }
    return IdentifiableAudioDevice::isBuiltInName(name);
}

void AudioCaptureManager::startRecording()
{
    if (m_deps.recorder.isRecording() || m_preflighting) {
        // A second start would replace the file name and the meter of the running recording.
        tlog(QStringLiteral("Recording already running; start ignored"));
        return;
    }
    const auto input = m_deps.activeInput ? m_deps.activeInput() : std::nullopt;
    if (!input) {
        tlog(QStringLiteral("No available input!"));
        tlog(QStringLiteral("Recording preflight failed!"));
        return;
    }
    // Only a closed laptop needs the device's name; an open one starts at once.
    if (!m_deps.isLidClosed || !m_deps.isLidClosed()) {
        beginRecording();
        return;
    }
    m_preflighting = true;
    const quint64 start = ++m_startGeneration;
    QPointer<AudioCaptureManager> self(this);
    onAudioServer(
        this, [hardware = &m_deps.hardware, input = *input] { return isClosedBuiltIn(*hardware, input); },
        [self, start](bool closedBuiltIn) {
            if (!self || self->m_startGeneration != start) return; // stopped meanwhile
            self->m_preflighting = false;
            if (!closedBuiltIn) {
                self->beginRecording();
                return;
            }
            tlog(QStringLiteral("warning - recording from built-in in clamshell mode!"));
            if (self->m_deps.showErrorToast)
                self->m_deps.showErrorToast(
                    QStringLiteral("Laptop Closed"),
                    QStringLiteral("The built-in microphone is muted when your laptop is closed"));
            tlog(QStringLiteral("Recording preflight failed!"));
        });
}

void AudioCaptureManager::beginRecording()
{
    auto monitor = std::make_shared<PCMBufferLevelMonitor>();
    m_deps.levelMonitor.startMonitoring(monitor);
    const QString destination = RecordingFileName::path(m_deps.recordingsDirectory(), m_clock.now());
    m_destinationOpusURL = destination;
    m_transcriber = m_deps.makeTranscriber ? m_deps.makeTranscriber() : nullptr;
    OpusRecorder::RawAudioTap tap;
    if (m_transcriber)
        tap = [transcriber = m_transcriber](const AudioBuffer& buffer) { transcriber->sendAudio(buffer); };
    QPointer<AudioCaptureManager> self(this);
    m_deps.recorder.startRecording(
        destination, monitor,
        [self](bool started) {
            runOnMain([self, started] {
                if (self) self->onCaptureStarted(started);
            });
        },
        std::move(tap));
    // The recogniser's socket after the capture's request: it needs no audio before the capture
    // reports its start (a turn later at the earliest), and its making would only delay the stream.
    if (m_transcriber) m_transcriber->start();
}

void AudioCaptureManager::onCaptureStarted(bool started)
{
    tlog(QStringLiteral(
        "Completion has completed in AudioCaptureManager: checking if we should set to .recording"));
    if (!started) {
        // Not a recording: the dictation is told, and the stop reports no result.
        tlog(QStringLiteral("Capture did not start; the status is not set to .recording"));
        if (m_deps.status.captureFailed) m_deps.status.captureFailed();
        return;
    }
    const StatusHooks& status = m_deps.status;
    if (status.captureStarted) status.captureStarted();
    if (status.isInitializing && status.isInitializing()) {
        tlog(QStringLiteral("Setting TranscriptionPipeline status to .recording"));
        if (status.setRecording) status.setRecording();
        return;
    }
    tlog(QStringLiteral("Recording was cancelled before completion, keeping status as: ") +
         (status.describe ? status.describe() : QString()));
}

QCoro::Task<std::optional<AudioCaptureManager::CaptureResult>>
AudioCaptureManager::stopRecording(bool waitForWhisper)
{
    m_deps.levelMonitor.stopMonitoring();
    if (m_preflighting) {
        // Stopped before the capture began: nothing was recorded.
        m_preflighting = false;
        ++m_startGeneration;
        co_return std::nullopt;
    }
    std::shared_ptr<LiveTranscriber> transcriber = std::move(m_transcriber);
    if (!m_destinationOpusURL) {
        if (transcriber) transcriber->finish(false, [](std::optional<QString>) {});
        co_return std::nullopt;
    }
    const QString destination = *m_destinationOpusURL;
    // The recorder drains its queue before it is done: the recogniser has heard every buffer.
    // The file is finished off this (the UI) thread.
    auto finishing = m_deps.recorder.finishRecording();
    const OpusRecorder2::StopResult result = co_await std::move(finishing);
    std::optional<QString> transcript;
    if (transcriber) {
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        QFuture<std::optional<QString>> future = promise->future();
        promise->start();
        const bool wait = waitForWhisper && result.success;
        transcriber->finish(wait, [promise](std::optional<QString> text) {
            promise->addResult(std::move(text));
            promise->finish();
        });
        if (wait) {
            QFuture<std::optional<QString>> pending = future;
            co_await pending;
            if (future.resultCount() > 0) transcript = future.result();
        }
    }
    if (!result.success) co_return std::nullopt;
    co_return CaptureResult{destination, transcript};
}

} // namespace tarrow
