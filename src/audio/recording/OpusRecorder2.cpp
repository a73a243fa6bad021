#include "audio/recording/OpusRecorder2.h"

#include "audio/capture/AudioServerPool.h"
#include "audio/capture/DefaultInputAudioDeviceCapturer.h"
#include "audio/capture/UIDAudioDeviceCapturer.h"
#include "platform/foundation/Logger.h"

#include <QCoroFuture>
#include <QFile>
#include <QPromise>

namespace tarrow {

OpusRecorder2::OpusRecorder2(Dependencies dependencies, std::unique_ptr<OpusRecorder> encoder, Clock& clock,
                             QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_encoder(std::move(encoder)), m_clock(clock)
{
}

OpusRecorder2::~OpusRecorder2()
{
    if (m_capturer) stopRecording();
}

std::unique_ptr<AudioDeviceCapturerProtocol> OpusRecorder2::makeCapturer(const IdentifiableAudioDevice& input)
{
    if (input.type() == IdentifiableAudioDevice::DeviceReferenceType::defaultInput)
        return std::make_unique<DefaultInputAudioDeviceCapturer>(m_deps.hardware);
    return std::make_unique<UIDAudioDeviceCapturer>(input.uid(), m_deps.hardware);
}

bool OpusRecorder2::startRecording(const QString& destination,
                                   std::shared_ptr<PCMBufferLevelMonitor> levelMonitor,
                                   std::function<void(bool)> completion,
                                   OpusRecorder::RawAudioTap rawAudioTap)
{
    auto done = [&completion](bool ok) {
        if (completion) completion(ok);
        return ok;
    };
    if (m_capturer) return done(false);
    const auto input = m_deps.activeInput ? m_deps.activeInput() : std::nullopt;
    if (!input) {
        tlog(QStringLiteral("No available input!"));
        return done(false);
    }
    if (!m_encoder->startRecording(destination, std::move(levelMonitor), std::move(rawAudioTap)))
        return done(false);
    m_capturer = makeCapturer(*input);
    m_destination = destination;
    m_captureStarted = false;
    m_stopRequested = false;
    m_capturedFrames = 0;
    m_keptSeconds = 0;
    m_droppedSeconds = 0;
    m_startedAtMs = m_clock.elapsedMs();
    m_releasedAtMs = -1;
    const quint64 generation = ++m_generation;
    auto settled = std::make_shared<QPromise<void>>();
    settled->start();
    m_startSettled = settled->future();
    QPointer<OpusRecorder2> self(this);
    const bool accepted = m_capturer->startCapture([self, generation, completion, settled](bool ok) {
        if (self && self->m_generation == generation && ok) self->m_captureStarted = true;
        // A stop that came first waits for this and takes the audio itself.
        if (self && self->m_generation == generation && ok && !self->m_stopRequested) {
            self->pollCapturer(); // what came while the start reached this thread, without waiting a tick
            self->m_processTimer = self->m_clock.repeating(50, self, [self] {
                if (self) self->pollCapturer();
            });
            // Other audio is lowered only once the microphone really runs.
            if (self->m_deps.autoMuteAudio && self->m_deps.autoMuteAudio()) {
                self->m_ducker = std::make_unique<PrivateDucker>(
                    self->m_deps.hardware, self->m_deps.duckerPath, self->m_capturer->capturedDevice());
                self->m_ducker->start();
            }
        }
        settled->finish();
        if (completion) completion(ok);
    });
    if (!accepted) {
        tlog(QStringLiteral("failed to start capture"));
        return false;
    }
    return true;
}

bool OpusRecorder2::pollCapturer()
{
    if (!m_capturer) return false;
    // Every segment waiting: format changes since the last tick each left one behind.
    bool any = false;
    for (int i = 0; i < kMaxSegmentsPerPoll; ++i) {
        auto captured = m_capturer->dequeueAudioBuffer();
        if (!captured) break;
        any = true;
        if (!keepWithinHold(*captured)) continue;
        m_capturedFrames += captured->samples.size();
        m_encoder->append(
            AudioBuffer{AudioFormat{int(captured->sampleRate), 1}, std::move(captured->samples)});
    }
    return any;
}

// A live source hands over audio at the pace it is spoken; one with a backlog (a pipe that was
// filled ahead) hands over much more at once, and a 1.2 s hold became a 4-minute recording. What a
// recording keeps is bounded by the hold so far (up to the release) plus what a stream may still
// owe for it; the older part of a buffer beyond that is dropped, counted and logged at the stop.
bool OpusRecorder2::keepWithinHold(CapturedBuffer& captured)
{
    if (captured.sampleRate <= 0 || captured.samples.empty()) return false;
    const qint64 heldUntil = m_releasedAtMs >= 0 ? m_releasedAtMs : m_clock.elapsedMs();
    const double boundSeconds = double(heldUntil - m_startedAtMs + kOwedAudioWaitMs) / 1000.0;
    const double room = std::max(0.0, boundSeconds - m_keptSeconds);
    const auto allowed = size_t(room * captured.sampleRate);
    if (captured.samples.size() > allowed) {
        // The newest audio is kept: a backlog is older than what is being said now.
        const size_t dropped = captured.samples.size() - allowed;
        m_droppedSeconds += double(dropped) / captured.sampleRate;
        captured.samples.erase(captured.samples.begin(), captured.samples.begin() + qsizetype(dropped));
    }
    m_keptSeconds += double(captured.samples.size()) / captured.sampleRate;
    return !captured.samples.empty();
}

OpusRecorder2::Ending OpusRecorder2::stopCapturing()
{
    if (m_processTimer) m_processTimer->deleteLater();
    m_processTimer = nullptr;
    // Device first, then the ring: what arrived up to the stop belongs to the recording too.
    m_capturer->stopCapture();
    pollCapturer();
    m_capturer.reset();
    m_ducker.reset(); // its destruction ends the tool with SIGTERM
    ++m_generation;
    tlog(QStringLiteral("Recording captured %1 frames").arg(m_capturedFrames));
    if (m_droppedSeconds > 0)
        tlog(QStringLiteral("The source delivered %1 s more than the hold allows (a backlog); dropped")
                 .arg(m_droppedSeconds, 0, 'f', 2));
    return {m_captureStarted, m_capturedFrames, m_destination};
}

OpusRecorder2::StopResult OpusRecorder2::judge(StopResult result, const Ending& ending)
{
    if (result.success && (!ending.captureStarted || ending.capturedFrames == 0)) {
        result = {false, ending.captureStarted ? QStringLiteral("The microphone delivered no audio.")
                                               : QStringLiteral("The microphone could not be started.")};
        QFile::remove(ending.destination); // a file without audio is no recording
    }
    if (!result.success) tlog(QStringLiteral("Recording failed: %1").arg(result.error));
    return result;
}

OpusRecorder2::StopResult OpusRecorder2::stopRecording()
{
    if (!m_capturer) return {false, QStringLiteral("Not recording")};
    if (m_releasedAtMs < 0) m_releasedAtMs = m_clock.elapsedMs();
    if (!m_startSettled.isFinished()) {
        // As in finishRecording(), the stream may already fill the ring: its start is waited for
        // (here by blocking) so that what it captured is kept.
        m_stopRequested = true;
        m_capturer->awaitStart();
    }
    const Ending ending = stopCapturing();
    return judge(m_encoder->stopRecording(), ending);
}

QCoro::Task<OpusRecorder2::StopResult> OpusRecorder2::finishRecording()
{
    if (!m_capturer) co_return StopResult{false, QStringLiteral("Not recording")};
    const auto releasedAt = std::chrono::steady_clock::now();
    m_releasedAtMs = m_clock.elapsedMs();
    QPointer<OpusRecorder2> self(this);
    const quint64 generation = m_generation;
    if (!m_startSettled.isFinished()) {
        // Released before the start came back: the stream may already run and fill the ring, so
        // the capture is stopped only once the start is done, and what it holds is kept.
        tlog(QStringLiteral("Stop while the capture is still starting; waiting for the start"));
        m_stopRequested = true;
        QFuture<void> settled = m_startSettled;
        co_await settled;
        if (!self || !m_capturer || m_generation != generation)
            co_return StopResult{false, QStringLiteral("Not recording")};
    }
    // What was said up to the release may still be on its way from the server: it is waited for
    // (off this thread; the poll goes on meanwhile) before the device stops.
    if (std::function<void()> wait = m_capturer->owedAudioWait(releasedAt, kOwedAudioWaitMs)) {
        auto waited = std::make_shared<QPromise<void>>();
        waited->start();
        QFuture<void> done = waited->future();
        audioServerPool().start([wait = std::move(wait), waited] {
            wait();
            waited->finish();
        });
        co_await done;
        if (!self || !m_capturer || m_generation != generation)
            co_return StopResult{false, QStringLiteral("Not recording")};
    } else {
        tlog(QStringLiteral("No running capture stream to wait for at the stop"));
    }
    const Ending ending = stopCapturing();
    // The encoder outlives the wait: its destruction runs its queues dry first.
    QFuture<StopResult> finished = m_encoder->stopRecordingAsync();
    co_await finished;
    co_return judge(finished.result(), ending);
}

} // namespace tarrow
