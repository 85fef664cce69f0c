#include "Limiter.h"

#include <algorithm>
#include <cmath>

#include "output/Silence.h"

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
    minAt.assign ((size_t) limLength, 0);
    minNeed.assign ((size_t) limLength, 1.0f);
    minHead = 0;
    minCount = 0;
    sampleIndex = 0;
    silentRun = 2 * limLength;
    return lookaheadSamples;
}

bool Limiter::atRest() const noexcept
{
    // After two windows of silence the delay rings hold zeros, every need is
    // 1, and so is every window minimum: the target is exactly 1.
    return limLength > 0 && silentRun >= 2 * limLength && limGain + (1.0f - limGain) * limRelease == limGain;
}

void Limiter::process (float* left, float* right, int n) noexcept
{
    if (limLength == 0)
        return;

    if (atRest() && skippingSilence() && isSilent (left, n) && (right == nullptr || isSilent (right, n)))
    {
        // The output would be the delayed zeros times the settled gain.
        limPos = (int) ((limPos + (long long) n) % limLength);
        sampleIndex += n;
        return;
    }

    // Rebuilt every block so that rounding in the running sum cannot build up.
    double sum = 0;
    for (float m : minRing)
        sum += m;

    float* const need = needRing.data();

    for (int i = 0; i < n; ++i)
    {
        const float l = left[i];
        const float r = right != nullptr ? right[i] : l;

        const float peak = std::max (std::abs (l), std::abs (r));
        const float needed = peak > ceiling ? ceiling / peak : 1.0f;

        silentRun = (l == 0.0f && r == 0.0f) ? std::min (silentRun + 1, 2 * limLength) : 0;

        if (need[limPos] < 1.0f)
            --limBelow;
        if (needed < 1.0f)
            ++limBelow;
        need[limPos] = needed;

        delayL[(size_t) limPos] = l;
        delayR[(size_t) limPos] = r;

        // The queue holds, oldest first, the needs that may still become the
        // window's minimum: each later one is smaller than those before it.
        // The one that leaves the window goes first, so the queue never
        // holds more than the window.
        if (minCount > 0 && minAt[(size_t) minHead] <= sampleIndex - limLength)
        {
            minHead = (minHead + 1) % limLength;
            --minCount;
        }
        while (minCount > 0 && minNeed[(size_t) ((minHead + minCount - 1) % limLength)] >= needed)
            --minCount;
        const auto tail = (size_t) ((minHead + minCount) % limLength);
        minAt[tail] = sampleIndex;
        minNeed[tail] = needed;
        ++minCount;
        ++sampleIndex;

        // Quiet passages need no minimum.
        float m = 1.0f;
        if (limBelow >= 1)
            m = std::min (1.0f, minNeed[(size_t) minHead]);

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
