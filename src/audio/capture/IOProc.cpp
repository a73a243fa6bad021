/*
 * Registers a real-time I/O callback on a device and starts the device. The callback copies
 * channel 0 of each input cycle into a ring sized from bytesPerSample and the frame count. stop()
 * undoes both steps once.
 */
#include "audio/capture/IOProc.h"

#include "platform/foundation/Logger.h"

#include <cstring>

namespace tarrow {

std::unique_ptr<IOProc> IOProc::create(AudioHardware& hardware, AudioDeviceID device, quint32 bytesPerSample,
                                       quint32 bufferSizeInFrames)
{
    std::unique_ptr<IOProc> proc(new IOProc(hardware, device));
    proc->m_state.bytesPerSample = bytesPerSample;
    // The request is bytesPerSample × bufferSizeInFrames, rounded up to pages: 4 × 512 = 2048
    // gives one 4096-byte page.
    proc->m_state.ring = ByteRingBuffer::create(size_t(bytesPerSample) * bufferSizeInFrames);
    if (!proc->m_state.ring) return nullptr;
    AudioIOProcID id = 0;
    AudioStatus status = hardware.createIOProc(device, ioProcFunction, &proc->m_state, &id);
    if (status != kAudioOK) {
        tlog(QStringLiteral("Failed to create AudioDeviceIOProcID: %1").arg(quint32(status), 0, 16));
        return nullptr;
    }
    status = hardware.startDevice(device, id);
    if (status != kAudioOK) {
        tlog(QStringLiteral("Failed to start AudioDevice: %1").arg(quint32(status), 0, 16));
        // The callback registration is removed before giving up; m_ioProcID stays 0, so the
        // destructor's stop() does nothing.
        hardware.destroyIOProc(device, id);
        return nullptr;
    }
    proc->m_ioProcID = id;
    tlog(QStringLiteral("AudioDeviceCapturer started successfully for device %1").arg(device));
    return proc;
}

IOProc::~IOProc()
{
    stop();
}

void IOProc::stop()
{
    if (!m_ioProcID) return;
    if (AudioStatus status = m_hardware.stopDevice(m_device, m_ioProcID); status != kAudioOK)
        tlog(QStringLiteral("Failed to stop AudioDevice: %1").arg(status));
    if (AudioStatus status = m_hardware.destroyIOProc(m_device, m_ioProcID); status != kAudioOK)
        tlog(QStringLiteral("Failed to destroy AudioDeviceIOProcID: %1").arg(status));
    // Zeroing the ID makes later stop() calls, the destructor's included, return at once.
    m_ioProcID = 0;
}

void IOProc::ioProcFunction(const AudioInputBuffer* buffers, quint32 bufferCount, void* clientData)
{
    if (bufferCount == 0 || !buffers || !clientData) return;
    auto* state = static_cast<State*>(clientData);
    const AudioInputBuffer& input = buffers[0];
    const quint32 channels = input.channels ? input.channels : 1;
    // Bytes of one channel in the interleaved buffer, with zero channels taken as one: 2048 bytes
    // over 2 channels gives 1024 bytes, 256 floats of channel 0.
    const size_t bytes = input.byteSize / channels;
    std::span<std::byte> free = state->ring->writableSpan();
    if (free.size() < bytes || bytes == 0) return; // a full ring drops the whole cycle
    if (channels == 1) {
        std::memcpy(free.data(), input.data, bytes);
    } else {
        // Deinterleaving handles only 4-byte float samples; other widths with several channels
        // drop the cycle.
        if (state->bytesPerSample != 4) return;
        const auto* src = static_cast<const float*>(input.data);
        auto* dst = reinterpret_cast<float*>(free.data());
        const size_t samples = bytes / 4;
        for (size_t i = 0; i < samples; ++i)
            dst[i] = src[i * channels];
    }
    state->ring->produce(bytes);
}

} // namespace tarrow
