#include "output/OutputStage.h"

namespace vellumet
{
int OutputStage::prepare (double sampleRate, int maxBlock)
{
    roomStage.prepare (sampleRate, maxBlock);

    compressor.prepare ({ sampleRate, (juce::uint32) std::max (1, maxBlock), 2 });
    compressor.setThreshold (-6.0f);
    compressor.setRatio (8.0f);
    compressor.setAttack (2.0f);
    compressor.setRelease (200.0f);

    return limiterStage.prepare (sampleRate);
}

void OutputStage::process (float* left, float* right, int n, float wet) noexcept
{
    roomStage.mix (left, right, n, wet);

    float* channels[] = { left, right };
    juce::dsp::AudioBlock<float> block (channels, right != nullptr ? 2u : 1u, (size_t) n);
    compressor.process (juce::dsp::ProcessContextReplacing<float> (block));

    for (float* ch : channels)
        if (ch != nullptr)
            for (int i = 0; i < n; ++i)
                ch[i] = ch[i] * kOutputGain * kMinus3dB;

    limiterStage.process (left, right, n);
}
} // namespace vellumet
