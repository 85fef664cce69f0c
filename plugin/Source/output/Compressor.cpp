/*
 * Follows each channel's peak level with a one-pole envelope and turns it into gain reduction
 * above a fixed threshold. prepare converts the fixed settings into linear values and coefficients
 * and must run before process, which carries each channel's envelope across blocks.
 */
#include "output/Compressor.h"

#include "output/Silence.h"

#include <cmath>

namespace vellumet
{
namespace
{
constexpr float kThresholdDb = -6.0f;
constexpr float kRatio = 8.0f;
constexpr float kAttackMs = 2.0f;
constexpr float kReleaseMs = 200.0f;

// A one-pole coefficient for a time constant, computed as the framework's
// ballistics filter does: in double, from a float time, rounded to float.
float coefficient (double sampleRate, float timeMs) noexcept
{
    const double expFactor = -2.0 * 3.141592653589793238 * 1000.0 / sampleRate;
    // A time under a microsecond gives 0, so the envelope jumps straight to the input level.
    return timeMs < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / timeMs);
}
} // namespace

void Compressor::prepare (double sampleRate) noexcept
{
    threshold = std::pow (10.0f, kThresholdDb * 0.05f);
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / kRatio;
    attack = coefficient (sampleRate, kAttackMs);
    release = coefficient (sampleRate, kReleaseMs);
    envelope = {};
}

void Compressor::process (float* const* channels, int numChannels, int n) noexcept
{
    for (int ch = 0; ch < numChannels && ch < 2; ++ch)
    {
        float* x = channels[ch];
        float y = envelope[(size_t) ch];

        if (y == 0.0f && skippingSilence() && isSilent (x, n))
            continue;

        for (int i = 0; i < n; ++i)
        {
            const float in = x[i];
            const float level = std::abs (in);
            const float cte = level > y ? attack : release;
            y = level + cte * (y - level);

            // Above the threshold the gain is (y / threshold)^(1/ratio - 1). At twice the
            // threshold that is 2^-0.875, about 0.545, so the output is about 1.09 times the
            // threshold.
            const float gain = y < threshold ? 1.0f : std::pow (y * thresholdInverse, ratioInverse - 1.0f);
            x[i] = gain * in;
        }

        envelope[(size_t) ch] = y;
    }
}
} // namespace vellumet
