/*
 * Runs the chain in place: the room mix, the compressor on one or two channels, the fixed gain,
 * then the limiter. prepare returns the limiter's look-ahead as the latency.
 */
#include "output/OutputStage.h"

#include "output/Silence.h"

#include <algorithm>

namespace vellumet
{
int OutputStage::prepare (double sampleRate, int maxBlock)
{
    roomStage.prepare (sampleRate, maxBlock);

    compressor.prepare (sampleRate);

    return limiterStage.prepare (sampleRate);
}

void OutputStage::process (float* left, float* right, int n, float wet) noexcept
{
    roomStage.mix (left, right, n, wet);

    // On a mono bus the null right slot is never read, because numChannels stays 1.
    float* channels[] = { left, right };
    const int numChannels = right != nullptr ? 2 : 1;
    compressor.process (channels, numChannels, n);

    // Zeros stay zeros: a silent block skips the multiplies.
    for (int c = 0; c < numChannels; ++c)
        if (! isSilent (channels[c], n))
            for (int i = 0; i < n; ++i)
                channels[c][i] = channels[c][i] * kOutputGain * kMinus3dB;

    limiterStage.process (left, right, n);
}
} // namespace vellumet
