#include "Limiter.h"

#include <algorithm>
#include <cmath>

namespace vellumet
{
int Limiter::lookaheadFor (double sampleRate) noexcept
{
    return std::max (1, (int) std::lround (0.0015 * sampleRate));
}

int Limiter::prepare (double sampleRate)
{
    lookaheadSamples = lookaheadFor (sampleRate);
    limLength = lookaheadSamples + 1;
    ceiling = kCeiling;
    limRelease = 1.0f - std::exp (-1.0f / (0.1f * (float) sampleRate));
    delayL.assign ((size_t) limLength, 0.0f);
    delayR.assign ((size_t) limLength, 0.0f);
    needRing.assign ((size_t) limLength, 1.0f);
    minRing.assign ((size_t) limLength, 1.0f);
    limPos = 0;
    limBelow = 0;
    limGain = 1.0f;
    return lookaheadSamples;
}

void Limiter::process (float* left, float* right, int n) noexcept
{
    if (limLength == 0)
        return;

    // Rebuilt every block so that rounding in the running sum cannot build up.
    double sum = 0;
    for (float m : minRing)
        sum += m;

    float* const need = needRing.data();
    const auto len = (size_t) limLength;

    for (int i = 0; i < n; ++i)
    {
        const float l = left[i];
        const float r = right != nullptr ? right[i] : l;

        const float peak = std::max (std::abs (l), std::abs (r));
        const float needed = peak > ceiling ? ceiling / peak : 1.0f;

        if (need[limPos] < 1.0f)
            --limBelow;
        if (needed < 1.0f)
            ++limBelow;
        need[limPos] = needed;

        delayL[(size_t) limPos] = l;
        delayR[(size_t) limPos] = r;

        // Quiet passages cost no scan.
        float m = 1.0f;
        if (limBelow >= 1)
            m = std::min (1.0f, *std::min_element (need, need + len));

        sum += (double) (m - minRing[(size_t) limPos]);
        minRing[(size_t) limPos] = m;

        const auto target = (float) std::min (1.0, sum / limLength);

        if (target < limGain)
            limGain = target;
        else
            limGain += (target - limGain) * limRelease;

        if (++limPos == limLength)
            limPos = 0;

        left[i] = std::clamp (delayL[(size_t) limPos] * limGain, -ceiling, ceiling);
        if (right != nullptr)
            right[i] = std::clamp (delayR[(size_t) limPos] * limGain, -ceiling, ceiling);
    }
}
} // namespace vellumet
