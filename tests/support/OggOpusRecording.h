#pragma once
// 16 kHz mono samples written as the application writes a recording: through its Ogg Opus writer
// and, when given one, its capture processing (the 20 dB gain and limiter).
#include "audio/processing/OpusRecorder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tarrow::test {

inline QByteArray oggOpusRecording(const std::vector<std::int16_t>& samples, const QString& path,
                                   std::unique_ptr<TarrowAudioProcessor> processor = nullptr)
{
    OpusRecorder recorder(std::move(processor));
    if (!recorder.startRecording(path)) return {};
    for (std::size_t at = 0; at < samples.size(); at += 480) {
        AudioBuffer b;
        b.format = {16000, 1};
        for (std::size_t i = at; i < std::min(samples.size(), at + 480); ++i)
            b.samples.push_back(float(samples[i]) / 32768.0f);
        recorder.append(std::move(b));
    }
    if (!recorder.stopRecording().success) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tarrow::test
