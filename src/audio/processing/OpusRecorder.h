#pragma once

#include "audio/processing/AudioBuffer.h"
#include "audio/processing/AudioConverter.h"
#include "audio/processing/AudioProcessor.h"
#include "audio/processing/OGGStreamWriter.h"
#include "audio/processing/PCMBufferLevelMonitor.h"
#include "audio/processing/SerialQueue.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tarrow {

// The encoding side of a recording. The capture side polls its device and hands every captured
// buffer (interleaved float at the device's rate and channel count) to append(), from any ordinary
// thread (never the real-time one). Each buffer goes, in capture order, through conversion to
// 24 kHz mono 16-bit, voice processing in 10 ms blocks, the level monitor, and Opus encoding into an
// Ogg stream held in memory; stopRecording() drains everything appended before it and writes the
// file in one atomic write.
//
// Two serial worker queues carry the work: "com.opus.processing" keeps the list of waiting buffers and
// hands one at a time to "com.opus.encoding", which does all signal work and hands control back when
// done, so the encoder is only ever touched from one thread.
//
// startRecording() and stopRecording() are called from one controlling thread.
class OpusRecorder
{
public:
    // Called on the encoding queue with every raw buffer, before conversion (the streaming recogniser).
    using RawAudioTap = std::function<void(const AudioBuffer&)>;

    struct StopResult
    {
        bool success = false;
        QString error; // why no file was written; empty on success
    };

    // The processor of the recorder's settings; nullptr when the module cannot start, in which case
    // audio is recorded unprocessed.
    static std::unique_ptr<TarrowAudioProcessor> makeDefaultProcessor();

    explicit OpusRecorder(std::unique_ptr<TarrowAudioProcessor> processor = makeDefaultProcessor());
    ~OpusRecorder();
    OpusRecorder(const OpusRecorder&) = delete;
    OpusRecorder& operator=(const OpusRecorder&) = delete;

    // Starts a recording into destination. False (and nothing changes) while one is running.
    // When the stream writer cannot be created the recording still runs (and meters) but stop
    // reports the failure.
    bool startRecording(const QString& destination, std::shared_ptr<PCMBufferLevelMonitor> levelMonitor = {},
                        RawAudioTap rawAudioTap = {});

    // Queues one captured buffer; ignored while not recording. Thread-safe.
    void append(AudioBuffer buffer);

    // Encodes everything appended so far, ends the stream and writes the file; blocks until done.
    // A failure is reported (never as success) and the recorder is ready for the next recording
    // either way. Not recording: reports failure.
    StopResult stopRecording();
    // The same without blocking: the recording ends at once (a new one may start right away) and the
    // file is finished on the encoding queue; the future gets the result.
    QFuture<StopResult> stopRecordingAsync();

    bool isRecording() const;
    bool hasVoiceProcessor() const { return m_audioProcessor.hasProcessor(); }

private:
    void processNextBuffer();               // processing queue
    void processBuffer(const AudioBuffer&); // encoding queue
    void writeStagedEnd();                  // encoding queue: the last, partial voice block
    // Encoding queue: the buffers left at the stop, the end of the stream and the file.
    void finishFile(const std::deque<AudioBuffer>& waiting, QPromise<StopResult>& promise);

    // Encoding-queue state.
    AudioConverter m_audioConverter{AudioProcessor::kSampleRate};
    AudioProcessor m_audioProcessor;
    std::unique_ptr<OGGStreamWriter> m_streamWriter;
    QString m_writerError;
    std::shared_ptr<PCMBufferLevelMonitor> m_audioLevelMonitor;
    RawAudioTap m_rawAudioTap;

    // Processing-queue state.
    std::deque<AudioBuffer> m_bufferQueue;
    bool m_isProcessing = false;

    mutable std::mutex m_appendMutex;
    bool m_recording = false;

    SerialQueue m_processingQueue{"com.opus.processing"};
    SerialQueue m_encodingQueue{"com.opus.encoding"};
};

} // namespace tarrow
