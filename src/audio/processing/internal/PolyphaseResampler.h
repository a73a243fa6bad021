#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarrow::internal {

// Streaming windowed-sinc resampler for one mono stream. Output sample n sits at input time
// n * inputRate / outputRate, so the output keeps the input's timeline; the samples the filter still
// needs from the future stay inside until the next call.
class PolyphaseResampler
{
public:
    PolyphaseResampler(int inputRate, int outputRate);

    // Appends the resampled output of input to out.
    void process(const float* input, std::size_t count, std::vector<float>& out);

    // Forgets the input held so far, as at creation.
    void reset();

    int inputRate() const { return m_inputRate; }
    int outputRate() const { return m_outputRate; }

private:
    const float* phaseTaps(std::uint64_t phase) const;

    int m_inputRate;
    int m_outputRate;
    std::uint64_t m_up = 1; // output steps per `m_down` input steps (reduced ratio)
    std::uint64_t m_down = 1;
    std::size_t m_taps = 1;
    std::size_t m_tablePhases = 1; // table rows; equal to m_up unless the ratio needs too many
    std::vector<float> m_table;    // (m_tablePhases + 1) rows of m_taps coefficients
    std::vector<float> m_history;  // input not yet consumed, starting m_taps/2 - 1 samples before m_position
    std::size_t m_position = 0;    // index in m_history of the input sample at or before the next output
    std::uint64_t m_phase = 0;     // fractional part of the next output's time, in 1/m_up input samples
};

} // namespace tarrow::internal
