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
    // A silent block while the limiter is at rest (its rings hold only
    // silence and its gain has settled) costs nothing but the ring position.
    void process (float* left, float* right, int n) noexcept;

    // Nothing in the rings but silence and a gain that processing zeros
    // would not change.
    bool atRest() const noexcept;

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

    // The window minimum of needRing, kept as a rising queue of (sample,
    // need) so that each sample costs O(1) instead of a scan of the window.
    std::vector<long long> minAt;
    std::vector<float> minNeed;
    int minHead = 0, minCount = 0;
    long long sampleIndex = 0;

    int silentRun = 0;   // consecutive silent input samples, up to 2 x limLength
};
} // namespace vellumet
