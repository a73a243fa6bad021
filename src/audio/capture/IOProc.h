#pragma once

#include "audio/capture/ByteRingBuffer.h"
#include "platform/audio/AudioHardware.h"

#include <memory>

namespace tarrow {

// One I/O callback registration on a device and the ring it fills. Creating it registers the
// callback and starts the device; destroying it stops the device, removes the registration and
// frees the ring.
class IOProc
{
public:
    // What the callback writes into: channel 0 of every device cycle, bytesPerSample wide.
    struct State
    {
        std::unique_ptr<ByteRingBuffer> ring;
        quint32 bytesPerSample = 4;
    };

    // nullptr on any failure (logged).
    static std::unique_ptr<IOProc> create(AudioHardware& hardware, AudioDeviceID device,
                                          quint32 bytesPerSample, quint32 bufferSizeInFrames);
    ~IOProc();
    IOProc(const IOProc&) = delete;
    IOProc& operator=(const IOProc&) = delete;

    State* getState() { return &m_state; }
    // Stops the device and removes the registration; the ring and what it holds stay readable.
    void stop();
    AudioDeviceID deviceID() const { return m_device; }
    AudioIOProcID id() const { return m_ioProcID; } // 0 once stopped

    // The real-time callback: one bounded copy, no allocation, lock or logging.
    static void ioProcFunction(const AudioInputBuffer* buffers, quint32 bufferCount, void* clientData);

private:
    IOProc(AudioHardware& hardware, AudioDeviceID device) : m_hardware(hardware), m_device(device) {}

    AudioHardware& m_hardware;
    AudioDeviceID m_device;
    AudioIOProcID m_ioProcID = 0;
    State m_state;
};

} // namespace tarrow
