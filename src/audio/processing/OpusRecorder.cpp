/*
 * Records captured buffers into an Ogg Opus file through two queues. The processing queue holds
 * waiting buffers and releases one at a time; the encoding queue converts, processes and writes
 * that buffer and feeds the level monitor before asking for the next. A mutex-guarded flag decides
 * which appended buffers are accepted. Start sets up the writer on the encoding queue, and stop
 * takes over the waiting buffers and finishes the file there, reporting through a future.
 */
#include "audio/processing/OpusRecorder.h"

#include "platform/foundation/Errors.h"
#include "platform/foundation/Logger.h"

#include <QPromise>

namespace tarrow {

std::unique_ptr<TarrowAudioProcessor> OpusRecorder::makeDefaultProcessor()
{
    return TarrowAudioProcessor::create(AudioProcessingConfig{});
}

OpusRecorder::OpusRecorder(std::unique_ptr<TarrowAudioProcessor> processor)
    : m_audioProcessor(std::move(processor))
{
}

OpusRecorder::~OpusRecorder()
{
    {
        std::lock_guard lock(m_appendMutex);
        // Cleared first, so append queues no more buffers while the queues drain.
        m_recording = false;
    }
    // Settle the hand-over between the queues before either is torn down.
    m_processingQueue.sync([this] { m_bufferQueue.clear(); });
    // Waits out the buffer in flight. Its continuation is then posted to the processing queue, and
    // the last sync lets it run before the members go away.
    m_encodingQueue.sync([] {});
    m_processingQueue.sync([] {});
}

bool OpusRecorder::isRecording() const
{
    std::lock_guard lock(m_appendMutex);
    return m_recording;
}

bool OpusRecorder::startRecording(const QString& destination,
                                  std::shared_ptr<PCMBufferLevelMonitor> levelMonitor,
                                  RawAudioTap rawAudioTap)
{
    if (isRecording()) return false;
    // Behind a stop still under way: its file is finished before this recording's set-up.
    m_processingQueue.sync([] {});
    // Set-up runs on the encoding queue because the converter, processor, writer and tap are used
    // only there.
    m_encodingQueue.sync([&] {
        m_audioLevelMonitor = std::move(levelMonitor);
        m_rawAudioTap = std::move(rawAudioTap);
        m_writerError.clear();
        // Each file holds only its own audio: nothing held back from the previous recording.
        m_audioConverter.reset();
        m_audioProcessor.reset();
        try {
            // A writer that cannot be created does not stop the recording: buffers are still
            // converted and monitored, and the stop reports the saved error.
            m_streamWriter = std::make_unique<OGGStreamWriter>(destination, AudioProcessor::kSampleRate);
        } catch (const Error& e) {
            tlog(QStringLiteral("Could not create stream writer."));
            m_writerError = QStringLiteral("Could not create stream writer: ") + e.localizedDescription();
        }
    });
    // The flag is raised only after set-up, so no appended buffer is processed before it.
    std::lock_guard lock(m_appendMutex);
    m_recording = true;
    return true;
}

void OpusRecorder::append(AudioBuffer buffer)
{
    std::lock_guard lock(m_appendMutex);
    if (!m_recording) return;
    m_processingQueue.async([this, buffer = std::move(buffer)]() mutable {
        m_bufferQueue.push_back(std::move(buffer));
        processNextBuffer();
    });
}

void OpusRecorder::processNextBuffer()
{
    // At most one buffer is on the encoding queue at a time. m_isProcessing is read and written
    // only on the processing queue.
    if (m_isProcessing || m_bufferQueue.empty()) return;
    m_isProcessing = true;
    m_encodingQueue.async([this, buffer = std::move(m_bufferQueue.front())] {
        processBuffer(buffer);
        m_processingQueue.async([this] {
            m_isProcessing = false;
            processNextBuffer();
        });
    });
    m_bufferQueue.pop_front();
}

void OpusRecorder::processBuffer(const AudioBuffer& buffer)
{
    // The tap sees the captured float buffer before conversion. A buffer the converter or
    // processor refuses is dropped here.
    if (m_rawAudioTap) m_rawAudioTap(buffer);
    auto converted = m_audioConverter.convert(buffer);
    if (!converted) return;
    auto processed = m_audioProcessor.process(*converted);
    if (!processed) return;
    if (m_streamWriter) {
        try {
            m_streamWriter->write(processed->samples);
        } catch (const Error& e) {
            tlog(QStringLiteral("❌ Error writing to stream: ") + e.localizedDescription());
        }
    }
    // The monitor receives the processed samples only after they were written, since they are
    // moved into it.
    if (m_audioLevelMonitor) m_audioLevelMonitor->store(std::move(*processed));
}

void OpusRecorder::writeStagedEnd()
{
    // The fewer than 240 samples still staged come out of flush, cut to their own length.
    Pcm16Buffer end = m_audioProcessor.flush();
    if (end.samples.empty() || !m_streamWriter) return;
    try {
        m_streamWriter->write(end.samples);
    } catch (const Error& e) {
        tlog(QStringLiteral("❌ Error writing to stream: ") + e.localizedDescription());
    }
}

void OpusRecorder::finishFile(const std::deque<AudioBuffer>& waiting, QPromise<StopResult>& promise)
{
    StopResult result;
    for (const AudioBuffer& buffer : waiting)
        processBuffer(buffer);
    writeStagedEnd();
    if (!m_streamWriter) {
        result = {false, m_writerError};
    } else {
        try {
            m_streamWriter->finish();
            result = {true, {}};
        } catch (const Error& e) {
            tlog(QStringLiteral("Failed to finish stream: ") + e.localizedDescription());
            result = {false, e.localizedDescription()};
        }
    }
    // Clears per-recording state, so the next start begins with nothing left over.
    m_streamWriter.reset();
    m_audioLevelMonitor.reset();
    m_rawAudioTap = {};
    promise.addResult(result);
    promise.finish();
}

OpusRecorder::StopResult OpusRecorder::stopRecording()
{
    QFuture<StopResult> finished = stopRecordingAsync();
    // Blocks the caller until finishFile has fulfilled the promise.
    finished.waitForFinished();
    return finished.result();
}

QFuture<OpusRecorder::StopResult> OpusRecorder::stopRecordingAsync()
{
    // Shared, because the promise must outlive this call and pass through two queued tasks.
    auto promise = std::make_shared<QPromise<StopResult>>();
    QFuture<StopResult> future = promise->future();
    promise->start();
    {
        std::lock_guard lock(m_appendMutex);
        if (!m_recording) {
            // A stop without a recording, or a second stop, fails at once with no queued work.
            promise->addResult(StopResult{false, QStringLiteral("Not recording")});
            promise->finish();
            return future;
        }
        m_recording = false;
    }
    // The rest runs behind everything appended before this stop, without holding the caller up: on
    // the processing queue the buffers still waiting are taken over (the one in flight, if any, is
    // already queued on the encoding queue ahead of them, so capture order holds), then the
    // encoding queue encodes them and finishes the file.
    m_processingQueue.async([this, promise] {
        auto waiting = std::make_shared<std::deque<AudioBuffer>>();
        waiting->swap(m_bufferQueue);
        m_encodingQueue.async([this, waiting, promise] { finishFile(*waiting, *promise); });
    });
    return future;
}

} // namespace tarrow
