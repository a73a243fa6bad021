/*
 * Resamples one mono float stream by a rational ratio with a Kaiser-windowed sinc filter. The
 * constructor reduces the rates by their gcd, sizes the kernel from the cut-off, and builds one
 * coefficient row per fractional phase plus a closing row. process appends input to a history
 * buffer, steps through output times as a whole input sample plus a phase, and trims history no
 * later output reads, so calls may be any length.
 */
#include "audio/processing/internal/PolyphaseResampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarrow::internal {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kZeroCrossings = 12;         // each side of the kernel, at the cut-off frequency
constexpr std::uint64_t kMaxPhases = 1024; // ratios with more phases round to the nearest of these
constexpr double kPassband = 0.92;         // cut-off as a fraction of the lower Nyquist frequency

// Power series of the modified Bessel function I0. With beta 8, the terms beyond the 29th are
// negligible.
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

double kaiser(double x, double halfWidth, double beta)
{
    const double r = x / halfWidth;
    // The window is zero at and beyond the half-width, so the outermost taps add nothing.
    if (r <= -1.0 || r >= 1.0) return 0.0;
    return besselI0(beta * std::sqrt(1.0 - r * r)) / besselI0(beta);
}
} // namespace

PolyphaseResampler::PolyphaseResampler(int inputRate, int outputRate)
    : m_inputRate(inputRate), m_outputRate(outputRate)
{
    const std::uint64_t g =
        std::gcd(static_cast<std::uint64_t>(inputRate), static_cast<std::uint64_t>(outputRate));
    // Example: 48000 to 24000 has a gcd of 24000, so m_up = 1 and m_down = 2, and each output
    // advances two input samples.
    m_up = static_cast<std::uint64_t>(outputRate) / g;
    m_down = static_cast<std::uint64_t>(inputRate) / g;
    if (m_up == 1 && m_down == 1) return; // same rate: plain copy

    // Cut-off relative to the input rate; below 1 when downsampling, so the kernel widens.
    const double cutoff = kPassband * std::min(1.0, double(outputRate) / double(inputRate));
    // For 48000 to 24000, the cut-off is 0.92 × 0.5 = 0.46, the half-width is 12 / 0.46 ≈ 26.09,
    // and so there are 2 × 27 = 54 taps.
    const double halfWidth = kZeroCrossings / cutoff;
    m_taps = static_cast<std::size_t>(2 * std::ceil(halfWidth));
    // 44100 to 48000 reduces to m_up 160, so the table keeps one row per phase; only ratios with
    // more than 1024 phases share rows.
    m_tablePhases = std::min(m_up, kMaxPhases);
    m_table.assign((m_tablePhases + 1) * m_taps, 0.0f);
    const double beta = 8.0;
    for (std::size_t p = 0; p <= m_tablePhases; ++p) {
        const double frac = double(p) / double(m_tablePhases);
        double sum = 0.0;
        float* row = &m_table[p * m_taps];
        for (std::size_t j = 0; j < m_taps; ++j) {
            // Tap j reads input sample (position - taps/2 + 1 + j); its distance from the output time:
            const double x = frac + double(m_taps) / 2.0 - 1.0 - double(j);
            const double arg = kPi * cutoff * x;
            // At x = 0 the sinc's limit of 1 is used instead of dividing 0 by 0.
            const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(arg) / arg;
            row[j] = static_cast<float>(cutoff * sinc * kaiser(x, halfWidth, beta));
            sum += row[j];
        }
        for (std::size_t j = 0; j < m_taps; ++j)
            row[j] = static_cast<float>(row[j] / sum); // unity DC gain
    }
    reset();
}

void PolyphaseResampler::reset()
{
    if (m_up == 1 && m_down == 1) return;
    // The taps/2 − 1 leading zeros fill the past taps of the first output, so m_position names the
    // first real input sample, the time of output 0.
    m_history.assign(m_taps / 2 - 1, 0.0f);
    m_position = m_taps / 2 - 1;
    m_phase = 0;
}

const float* PolyphaseResampler::phaseTaps(std::uint64_t phase) const
{
    // With fewer rows than m_up, the phase rounds to the nearest row. For example, m_up 2000 with
    // 1024 rows maps phase 1000 to (1024000 + 1000) / 2000 = 512. The closing row catches phases
    // that round up to a full step.
    const std::uint64_t row = m_tablePhases == m_up ? phase : (phase * m_tablePhases + m_up / 2) / m_up;
    return &m_table[row * m_taps];
}

void PolyphaseResampler::process(const float* input, std::size_t count, std::vector<float>& out)
{
    if (m_up == 1 && m_down == 1) {
        out.insert(out.end(), input, input + count);
        return;
    }
    m_history.insert(m_history.end(), input, input + count);
    const std::size_t ahead = m_taps / 2; // samples needed after m_position
    out.reserve(out.size() + count * m_up / m_down + 1);
    // An output is made only once all taps/2 samples after m_position have arrived; anything short
    // waits for the next call.
    while (m_position + ahead < m_history.size()) {
        const float* x = &m_history[m_position + 1 - m_taps / 2];
        const float* h = phaseTaps(m_phase);
        // Four accumulators split the sum into independent chains, and the tail loop handles tap
        // counts that are not a multiple of four.
        float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        std::size_t j = 0;
        for (; j + 4 <= m_taps; j += 4) {
            a0 += x[j] * h[j];
            a1 += x[j + 1] * h[j + 1];
            a2 += x[j + 2] * h[j + 2];
            a3 += x[j + 3] * h[j + 3];
        }
        for (; j < m_taps; ++j)
            a0 += x[j] * h[j];
        out.push_back((a0 + a1) + (a2 + a3));
        // The step is m_down / m_up input samples. For example, with up 1 and down 2, the phase
        // becomes 2, the position moves 2, and the phase returns to 0.
        m_phase += m_down;
        m_position += m_phase / m_up;
        m_phase %= m_up;
    }
    // Keep only what later outputs still read.
    const std::size_t keepFrom = std::min(m_position + 1 - m_taps / 2, m_history.size());
    // With strong downsampling, m_position can run past the buffered input. Capping keepFrom at
    // the size erases everything and leaves the position the remaining distance ahead.
    m_history.erase(m_history.begin(), m_history.begin() + static_cast<std::ptrdiff_t>(keepFrom));
    m_position -= keepFrom;
}

} // namespace tarrow::internal
