#include "audio/capture/AudioDeviceCapturer.h"

#include "audio/capture/AudioServerPool.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <cstring>

namespace tarrow {

AudioDeviceCapturer::AudioDeviceCapturer(AudioHardware& hardware, AudioDeviceID device,
                                         const StreamFormat& deviceFormat, QObject* parent)
    : QObject(parent), m_hardware(hardware), m_bytesPerSample(deviceFormat.bitsPerChannel / 8),
      m_deviceID(device), m_outputFormat(deviceFormat)
{
    m_outputFormat.channels = 1;
}

AudioDeviceCapturer::~AudioDeviceCapturer()
{
    stopCapture();
}

namespace {
std::shared_ptr<IOProc> createStream(AudioHardware& hardware, AudioDeviceID device, quint32 bytesPerSample,
                                     quint32 frames)
{
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<IOProc> proc = IOProc::create(hardware, device, bytesPerSample, frames);
    const QString name = proc ? QStringLiteral("IOProc(device %1)").arg(device) : QStringLiteral("nil");
    tlog(QStringLiteral("IOProc: %1").arg(name));
    tlog(QStringLiteral("createAndStartIOProc took %1s, %2")
             .arg(timer.elapsed() / 1000.0, 0, 'f', 6)
             .arg(name));
    return proc;
}
} // namespace

std::shared_ptr<IOProc> AudioDeviceCapturer::makeStream(AudioHardware& hardware, AudioDeviceID device,
                                                        const StreamFormat& format)
{
    return createStream(hardware, device, format.bitsPerChannel / 8,
                        quint32(format.sampleRate * 60)); // 60 s ring
}

void AudioDeviceCapturer::discard(std::shared_ptr<IOProc> proc)
{
    if (!proc) return;
    proc->stop();
    releaseLater(std::move(proc));
}

void AudioDeviceCapturer::startCapture(std::shared_ptr<IOProc> made, Completion completion)
{
    if (m_captureState != CaptureState::Idle) {
        tlog(QStringLiteral("multiple calls to AudioDeviceCapturerer startCapture?"));
        discard(std::move(made));
        if (completion) completion(false);
        return;
    }
    const bool started = made != nullptr;
    m_captureState = started ? CaptureState::Capturing : CaptureState::Failed;
    m_ioProc = std::move(made);
    if (completion) completion(started);
}

bool AudioDeviceCapturer::startCapture(Completion completion)
{
    if (m_captureState != CaptureState::Idle) {
        tlog(QStringLiteral("multiple calls to AudioDeviceCapturerer startCapture?"));
        if (completion) completion(false);
        return false;
    }
    m_captureState = CaptureState::Starting;
    const auto frames = quint32(m_outputFormat.sampleRate * 60); // 60 s of audio
    QPointer<AudioDeviceCapturer> self(this);
    AudioHardware* hardware = &m_hardware;
    const AudioDeviceID device = m_deviceID;
    const quint32 bytesPerSample = m_bytesPerSample;
    auto start = std::make_shared<PendingStart>();
    start->completion = std::move(completion);
    m_pendingStart = start;
    audioServerPool().start([self, hardware, device, bytesPerSample, frames, start] {
        std::shared_ptr<IOProc> proc = createStream(*hardware, device, bytesPerSample, frames);
        {
            std::lock_guard lock(start->mutex);
            start->proc = std::move(proc);
            start->made = true;
        }
        start->madeChanged.notify_all();
        runOnMain([self, start] {
            if (start->reported) return; // awaitStart() told it already
            if (self) {
                self->reportStart();
                return;
            }
            tlog(QStringLiteral("capturer went away while creating IOProc"));
            start->reported = true;
            start->proc.reset(); // the job has let go of it: no lock needed
            if (const Completion completion = std::exchange(start->completion, {})) completion(false);
        });
    });
    return true;
}

void AudioDeviceCapturer::reportStart()
{
    const std::shared_ptr<PendingStart> start = std::exchange(m_pendingStart, {});
    std::shared_ptr<IOProc> proc;
    {
        std::lock_guard lock(start->mutex);
        proc = std::move(start->proc);
    }
    start->reported = true;
    const bool started = proc != nullptr;
    m_captureState = started ? CaptureState::Capturing : CaptureState::Failed;
    m_ioProc = std::move(proc);
    if (const Completion completion = std::exchange(start->completion, {})) completion(started);
}

void AudioDeviceCapturer::awaitStart()
{
    if (m_captureState != CaptureState::Starting || !m_pendingStart) return;
    {
        std::unique_lock lock(m_pendingStart->mutex);
        m_pendingStart->madeChanged.wait(lock, [this] { return m_pendingStart->made; });
    }
    reportStart();
}

AudioDeviceCapturer::Completion AudioDeviceCapturer::takePendingCompletion()
{
    return m_pendingStart ? std::exchange(m_pendingStart->completion, {}) : Completion{};
}

void AudioDeviceCapturer::stopCapture()
{
    if (m_captureState != CaptureState::Capturing) return;
    m_ioProc->stop(); // the device stops now
    releaseLater(std::move(m_ioProc));
    m_captureState = CaptureState::Idle;
    tlog(QStringLiteral("AudioDeviceCapturer stopped for device %1").arg(m_deviceID));
}

// Unmapping the ring (a minute of audio, mapped twice) costs several milliseconds on a loaded
// machine and holds up other threads' memory mappings meanwhile: done right at a stop it delayed
// the release's file and upload. It is dropped a while later, off the UI thread. Housekeeping
// only, so a plain timer rather than the injected clock: nothing observable waits for it.
//
// The unmap runs on the device queue, whose one thread lives as long as the application: on a
// pool, a release that met the next recording's start made the pool grow by a thread.
void AudioDeviceCapturer::releaseLater(std::shared_ptr<IOProc> proc)
{
    QObject* app = QCoreApplication::instance();
    if (!app) return;
    QTimer::singleShot(kRingReleaseDelayMs, app, [proc = std::move(proc)]() mutable {
        audioDeviceQueue().async([last = std::move(proc)]() mutable { last.reset(); });
    });
}

std::optional<CapturedBuffer> AudioDeviceCapturer::stopCaptureAndDrain()
{
    if (m_captureState != CaptureState::Capturing || !m_ioProc) return std::nullopt;
    m_ioProc->stop(); // returns once the callback no longer writes into the ring
    std::optional<CapturedBuffer> rest = readRing();
    stopCapture();
    return rest;
}

std::function<void()> AudioDeviceCapturer::owedAudioWait(std::chrono::steady_clock::time_point releasedAt,
                                                         int maxWaitMs) const
{
    if (m_captureState != CaptureState::Capturing || !m_ioProc || !m_ioProc->id()) return {};
    // The proc is held so its stream outlives a stop that comes meanwhile; the backend ends the
    // wait when the stream goes.
    return [proc = m_ioProc, hardware = &m_hardware, device = m_deviceID, id = m_ioProc->id(), releasedAt,
            maxWaitMs] { hardware->awaitOwedAudio(device, id, releasedAt, maxWaitMs); };
}

std::optional<CapturedBuffer> AudioDeviceCapturer::dequeueAudioBuffer()
{
    if (m_captureState != CaptureState::Capturing || !m_ioProc) return std::nullopt;
    return readRing();
}

std::optional<CapturedBuffer> AudioDeviceCapturer::readRing()
{
    if (!m_outputFormat.isFloat || m_outputFormat.bitsPerChannel != 32) return std::nullopt;
    ByteRingBuffer& ring = *m_ioProc->getState()->ring;
    const std::span<const std::byte> filled = ring.readableSpan();
    const size_t frames = filled.size() / m_bytesPerSample;
    if (frames == 0) return std::nullopt;
    CapturedBuffer buffer{m_outputFormat.sampleRate, std::vector<float>(frames)};
    std::memcpy(buffer.samples.data(), filled.data(), frames * m_bytesPerSample);
    ring.consume(frames * m_bytesPerSample);
    return buffer;
}

} // namespace tarrow
