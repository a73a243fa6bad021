#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace tarrow {

using AudioObjectID = quint32;
using AudioDeviceID = quint32;
using AudioIOProcID = quint64;
using AudioListenerToken = quint64;
// 0 is success; anything else is a backend-specific failure code, logged in hex.
using AudioStatus = int;

// The object that holds the default input device and the device list.
inline constexpr AudioObjectID kAudioSystemObject = 1;
inline constexpr AudioStatus kAudioOK = 0;
inline constexpr AudioStatus kAudioUnsupported = 0x21737570; // '!sup'

// The properties a listener can follow.
enum class AudioProperty {
    DefaultInputDevice, // on kAudioSystemObject
    Devices,            // on kAudioSystemObject: a device appeared or vanished
    InputStreamFormat,  // on a device: its input stream's rate or channel count changed
    // On a device: the server ended a capture stream on it (the device went away with nowhere to
    // move the stream); the capture is to be rebuilt where the system's rules now lead.
    CaptureInterrupted,
};

// An input stream's format. Samples are 32-bit float unless isFloat is false; channels are
// interleaved in the single buffer the I/O callback receives.
struct StreamFormat
{
    double sampleRate = 0;
    quint32 channels = 0;
    quint32 bitsPerChannel = 32;
    bool isFloat = true;

    quint32 bytesPerFrame() const { return channels * bitsPerChannel / 8; }
    bool operator==(const StreamFormat&) const = default;
    QString description() const
    {
        return QStringLiteral("%1 Hz, %2 ch, %3-bit %4")
            .arg(sampleRate)
            .arg(channels)
            .arg(bitsPerChannel)
            .arg(isFloat ? QStringLiteral("float") : QStringLiteral("int"));
    }
};

// One entry of the system's device list. Input and output devices may share an id space per kind
// only (on PulseAudio a source and a sink can carry the same index); isInput/isOutput tell them apart.
struct AudioDeviceInfo
{
    AudioDeviceID id = 0;
    QString uid;
    QString name;
    quint32 inputChannels = 0;
    quint32 outputChannels = 0;
    bool isAggregate = false;
};

// What the I/O callback receives: the device's input buffers (usually one, interleaved).
struct AudioInputBuffer
{
    const void* data = nullptr;
    quint32 byteSize = 0;
    quint32 channels = 0;
};

// Runs on the backend's real-time thread once per device cycle.
using AudioIOProcFunction = void (*)(const AudioInputBuffer* buffers, quint32 bufferCount, void* clientData);

} // namespace tarrow
