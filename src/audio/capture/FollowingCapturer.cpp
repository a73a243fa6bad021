#include "audio/capture/FollowingCapturer.h"

#include "audio/capture/AudioServerPool.h"
#include "platform/foundation/Logger.h"

#include <QPointer>

namespace tarrow {

void FollowingCapturer::beginCapture(std::function<void(bool)> completion, bool rebuilding)
{
    ++m_pendingBuilds;
    auto lookup = std::make_shared<Lookup>();
    lookup->generation = m_buildGeneration;
    lookup->completion = std::move(completion);
    lookup->rebuilding = rebuilding;
    if (!rebuilding) m_startLookup = lookup;
    QPointer<FollowingCapturer> self(this);
    AudioHardware* hardware = &m_hardware;
    audioServerPool().start([self, hardware, resolve = deviceResolver(rebuilding), lookup] {
        const std::optional<AudioDeviceID> device = resolve();
        const std::optional<StreamFormat> format =
            device ? hardware->inputStreamFormat(*device) : std::nullopt;
        // A start makes its stream here rather than a UI-thread turn later, where a window's first
        // frame (the notch's, at the first press) can hold it for a long while. A rebuild makes it
        // only once the old capture has stopped, so no audio is taken twice.
        std::optional<std::shared_ptr<IOProc>> made;
        if (!lookup->rebuilding && format)
            made = AudioDeviceCapturer::makeStream(*hardware, *device, *format);
        {
            std::lock_guard lock(lookup->mutex);
            lookup->device = device;
            lookup->format = format;
            lookup->made = std::move(made);
            lookup->done = true;
        }
        lookup->doneChanged.notify_all();
        runOnMain([self, lookup] {
            if (lookup->taken) return; // awaitStart() took it already
            if (self) {
                self->finishLookup(lookup);
                return;
            }
            lookup->taken = true;
            if (lookup->made) AudioDeviceCapturer::discard(*lookup->made);
            if (lookup->completion) lookup->completion(false);
        });
    });
}

void FollowingCapturer::finishLookup(const std::shared_ptr<Lookup>& lookup)
{
    lookup->taken = true;
    if (m_startLookup == lookup) m_startLookup.reset();
    const bool current = m_buildGeneration == lookup->generation;
    if (current) --m_pendingBuilds;
    if (current && lookup->format) {
        build(*lookup->device, *lookup->format, lookup->completion, lookup->made);
        return;
    }
    if (lookup->made) AudioDeviceCapturer::discard(*lookup->made); // stopped meanwhile
    if (current && !lookup->rebuilding) onStartLookupFailed();
    if (lookup->completion) lookup->completion(false);
}

void FollowingCapturer::awaitStart()
{
    // A start's lookup may already run its stream: waited for, and built now.
    if (const std::shared_ptr<Lookup> lookup = m_startLookup; lookup && !lookup->taken) {
        {
            std::unique_lock lock(lookup->mutex);
            lookup->doneChanged.wait(lock, [&] { return lookup->done; });
        }
        finishLookup(lookup);
    }
    if (m_currentCapturer) m_currentCapturer->awaitStart();
}

void FollowingCapturer::build(AudioDeviceID device, const StreamFormat& format,
                              std::function<void(bool)> completion,
                              std::optional<std::shared_ptr<IOProc>> made)
{
    onBuilt(device, format);
    // A rebuild while the previous start is still under way reports to that start's caller.
    if (!completion && m_currentCapturer) completion = m_currentCapturer->takePendingCompletion();
    // The old device's last moments belong to the recording too: handed out before the new audio.
    keepRestOfCurrent();
    QPointer<FollowingCapturer> self(this);
    m_inputStreamVirtualFormatListener = AudioObjectPropertyListener::create(
        m_hardware, device, AudioProperty::InputStreamFormat, [self, device] {
            tlog(QStringLiteral("virtual format changed %1").arg(device));
            // A change queued before a stop must not start the capture again.
            if (self && self->m_inputStreamVirtualFormatListener) self->beginCapture({}, true);
        });
    m_captureInterruptedListener = AudioObjectPropertyListener::create(
        m_hardware, device, AudioProperty::CaptureInterrupted, [self, device] {
            if (!self || !self->m_captureInterruptedListener) return;
            tlog(QStringLiteral("Capture on device %1 was ended by the audio server; rebuilding it")
                     .arg(device));
            self->beginCapture({}, true);
        });
    auto capturer = std::make_unique<AudioDeviceCapturer>(m_hardware, device, format);
    if (made) {
        // Current before the outcome is told: the completion reads what it captures.
        m_currentCapturer = std::move(capturer);
        m_currentCapturer->startCapture(std::move(*made), std::move(completion));
        return;
    }
    if (!capturer->startCapture(std::move(completion))) return;
    m_currentCapturer = std::move(capturer);
}

void FollowingCapturer::keepRestOfCurrent()
{
    if (!m_currentCapturer) return;
    if (auto rest = m_currentCapturer->stopCaptureAndDrain()) m_carryOver.push_back(std::move(*rest));
    m_currentCapturer.reset();
}

void FollowingCapturer::dropCapture()
{
    ++m_buildGeneration;
    m_pendingBuilds = 0;
    m_inputStreamVirtualFormatListener.reset();
    m_captureInterruptedListener.reset();
    keepRestOfCurrent();
}

} // namespace tarrow
