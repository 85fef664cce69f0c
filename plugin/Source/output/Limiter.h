#pragma once

#include <vector>

namespace vellumet
{
// Look-ahead peak limiter with a ceiling of -1 dBFS. The output is delayed by
// `lookahead` samples so the gain starts to fall before a peak reaches it; the
// window minimum of the gains needed is averaged over the window into a ramp,
// and a final clamp catches what the ramp leaves over the ceiling.
class Limiter
{
public:
    static constexpr float kCeiling = 0.8912509f;

    static int lookaheadFor (double sampleRate) noexcept;

    // Allocates; returns the look-ahead, which is the latency to report.
    int prepare (double sampleRate);

    // `right` null for a mono bus. Does nothing before the first prepare.
    void process (float* left, float* right, int n) noexcept;

    int lookahead() const noexcept { return lookaheadSamples; }
    float gain() const noexcept { return limGain; }
    float releaseCoefficient() const noexcept { return limRelease; }

private:
    int lookaheadSamples = 0;
    int limLength = 0;
    int limPos = 0;
    int limBelow = 0;
    float ceiling = kCeiling;
    float limRelease = 0;
    float limGain = 1;
    std::vector<float> delayL, delayR, needRing, minRing;
};
} // namespace vellumet
